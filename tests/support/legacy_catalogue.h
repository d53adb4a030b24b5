// Catalogue tables as earlier installations laid them out in TopSpeed files, and the small
// helpers that fill their record images, for tests that make such files with tps_writer.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "support/tps_writer.h"

namespace testing_support {

// Little-endian, as the driver stores numbers in a record.
inline void PutU32(std::string& image, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
}

// Text already in code page 1252; the rest of the field stays zero.
inline void PutText(std::string& image, std::size_t at, const std::string& cp1252) {
    std::memcpy(image.data() + at, cp1252.data(), cp1252.size());
}

// .\backups\HISTORIAL.TPS, the older history, with its date as a DATE. Records of 2013 bytes:
// ARCHIVO @0, DESTINO @1000, SIZE @2000, DATE @2004, TIME @2008, VERSION @2012.
inline TpsTableSpec LegacyHistorial2Table() {
    using catalogue::tps::FieldType;
    TpsTableSpec spec;
    spec.fields = {{"HIS2:ARCHIVO", FieldType::kCString, 0, 1000},
                   {"HIS2:DESTINO", FieldType::kCString, 1000, 1000},
                   {"HIS2:SIZE", FieldType::kULong, 2000, 4},
                   {"HIS2:DATE", FieldType::kDate, 2004, 4},
                   {"HIS2:TIME", FieldType::kTime, 2008, 4},
                   {"HIS2:VERSION", FieldType::kByte, 2012, 1}};
    spec.keys = {{"HIS2:INDARCHIVO",
                  catalogue::tps::kKeyDuplicates | catalogue::tps::kKeyNoCase,
                  {{"HIS2:ARCHIVO"}, {"HIS2:VERSION"}}},
                 {"HIS2:INDVERSION", 0, {{"HIS2:VERSION"}}}};
    return spec;
}

}  // namespace testing_support
