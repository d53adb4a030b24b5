// The name of a stored version: the backup folder, the source's modification date and time
// (local time, to the minute), and the source's base name.
//
//   .\BACKUPS\  140705  -  0930  -  VENTAS.APP
//   folder      YYMMDD     HHMM     base name (after the last "\", trailing blanks removed)
//
// C:\PROYECTOS\VENTAS.APP modified on 5 July 2014 at 09:30:47 is stored as
// .\BACKUPS\140705-0930-VENTAS.APP. Seconds are dropped, not rounded, so two states of a file
// within one minute share a name.
//
// A second watched file of the same base name modified in the same minute (D:\OTRO\VENTAS.APP
// at 09:30) must not take the first one's version: it gets the sequence number 2 after the
// minute, .\BACKUPS\140705-0930~2-VENTAS.APP, a third one ~3, and so on. The "~" stands where
// every first name has its "-", so no first name is ever read as a numbered one, and each
// numbered name sorts beside the first name of its minute.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace backup {

inline constexpr char kBackupFolder[] = ".\\BACKUPS\\";   // as the backup passes name it
inline constexpr char kRestoreFolder[] = ".\\backups\\";  // as restore names the same folder

// The numbers a version name of one minute and base name can carry: 1 is the name without a
// number, the one every first version of a minute gets.
inline constexpr int kFirstSequence = 1;
inline constexpr int kLastSequence = 9999;

// The version name, or empty text when the source path has no base name or `sequence` lies
// outside kFirstSequence..kLastSequence. Pure.
std::string BuildVersionName(std::string_view folder, std::string_view source_path,
                             platform::DayNumber date, platform::ClockTime time,
                             int sequence = kFirstSequence);

// What a version name says: the two-digit year, month and day, hour and minute, the base name
// and the sequence number. nullopt when `name` (without its folder) is not of the form
// YYMMDD-HHMM-NAME or YYMMDD-HHMM~N-NAME (N from 2 to kLastSequence, no leading zero).
struct VersionStamp {
    int year_of_century;
    int month;
    int day;
    int hour;
    int minute;
    std::string base_name;
    int sequence = kFirstSequence;
    friend bool operator==(const VersionStamp&, const VersionStamp&) = default;
};
std::optional<VersionStamp> ParseVersionName(std::string_view name);

}  // namespace backup
