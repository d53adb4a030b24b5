// The row layouts of the four catalogue tables, as held in each table's current-row buffer.
//
//   ARCHIVOS    one row per watched file        ARCHIVO, SIZE, DATE, TIME
//   HISTORIAL   one row per stored version      ARCHIVO, DESTINO, SIZE, DATE, TIME
//   HISTORIAL2  the older history layout        ARCHIVO, DESTINO, SIZE, DATE, TIME, VERSION
//   config      the settings: the version limit TOPE
//
// ARCHIVO and DESTINO are paths of at most 999 bytes; SIZE is the low 32 bits of a file size;
// DATE is a day number and TIME a stored time (platform/clock.h).
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/text.h"

namespace catalogue {

using platform::DayNumber;
using platform::FieldText;
using platform::StoredTime;

struct ArchivosRecord {
    FieldText ARCHIVO;  // full path of the watched file, left-justified and upper-cased
    std::uint32_t SIZE = 0;
    DayNumber DATE = 0;
    StoredTime TIME = 0;
};

struct HistorialRecord {
    FieldText ARCHIVO;  // the source path the version was taken from
    FieldText DESTINO;  // the stored copy in the backup folder
    std::uint32_t SIZE = 0;
    DayNumber DATE = 0;
    StoredTime TIME = 0;
};

struct Historial2Record {
    FieldText ARCHIVO;
    FieldText DESTINO;
    std::uint32_t SIZE = 0;
    DayNumber DATE = 0;
    StoredTime TIME = 0;
    std::uint8_t VERSION = 0;
};

struct ConfigRecord {
    std::uint8_t TOPE = 0;  // the version limit, 1..50
};

// How a buffer is cleared: every field to its zero value, or (lowest) texts empty and every
// number to the lowest value of its type, so that a key scan started from it begins before
// every real row of the same text.
enum class ClearMode { kZero, kLowest };

}  // namespace catalogue
