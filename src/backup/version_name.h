// The name of a stored version: the backup folder, the source's modification date and time
// (local time, to the minute), and the source's base name.
//
//   .\BACKUPS\  140705  -  0930  -  VENTAS.APP
//   folder      YYMMDD     HHMM     base name (after the last "\", trailing blanks removed)
//
// C:\PROYECTOS\VENTAS.APP modified on 5 July 2014 at 09:30:47 is stored as
// .\BACKUPS\140705-0930-VENTAS.APP. Seconds are dropped, not rounded, so two states of a file
// within one minute share a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace backup {

inline constexpr char kBackupFolder[] = ".\\BACKUPS\\";   // as the backup passes name it
inline constexpr char kRestoreFolder[] = ".\\backups\\";  // as restore names the same folder

// The version name, or empty text when the source path has no base name. Pure.
std::string BuildVersionName(std::string_view folder, std::string_view source_path,
                             platform::DayNumber date, platform::ClockTime time);

// What a version name says: the two-digit year, month and day, hour and minute, and the base
// name. nullopt when `name` (without its folder) is not of the form YYMMDD-HHMM-NAME.
struct VersionStamp {
    int year_of_century;
    int month;
    int day;
    int hour;
    int minute;
    std::string base_name;
    friend bool operator==(const VersionStamp&, const VersionStamp&) = default;
};
std::optional<VersionStamp> ParseVersionName(std::string_view name);

}  // namespace backup
