/*
 * Turns a source path and its modification minute into the file name of a stored version, and
 * splits such a name back into its parts. BuildVersionName writes a fixed eleven-character stamp,
 * an optional sequence mark and the base name; ParseVersionName reads the same layout by position,
 * leaving the one part of variable length to SequenceMark. Nothing is kept between calls, so a
 * change to the layout must be made on both sides.
 */
#include "backup/version_name.h"

#include <cstdio>

#include "platform/path.h"

namespace backup {
namespace {

constexpr std::size_t kStampLength = 11;  // YYMMDD-HHMM

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool TwoDigits(std::string_view text, std::size_t at, int& value) {
    if (at + 2 > text.size()) return false;
    const char a = text[at];
    const char b = text[at + 1];
    if (!IsDigit(a) || !IsDigit(b)) return false;
    value = (a - '0') * 10 + (b - '0');
    return true;
}

// Reads "~N-" at the start of `text` into `sequence` and returns its length; 0 when it is not
// there or N is not a number from 2 to kLastSequence written without a leading zero.
std::size_t SequenceMark(std::string_view text, int& sequence) {
    if (text.size() < 3 || text[0] != '~' || text[1] == '0') return 0;
    std::size_t end = 1;
    int value = 0;
    // The bound on `value` ends the loop after at most five digits (9999 can still become 99999),
    // so a long run of digits cannot overflow the int.
    while (end < text.size() && IsDigit(text[end]) && value <= kLastSequence) {
        value = value * 10 + (text[end] - '0');
        ++end;
    }
    if (end == 1 || end == text.size() || text[end] != '-') return 0;
    // "~1-" is refused because BuildVersionName writes no mark for the first sequence; each number
    // has one spelling.
    if (value <= kFirstSequence || value > kLastSequence) return 0;
    sequence = value;
    return end + 1;
}

}  // namespace

std::string BuildVersionName(std::string_view folder, std::string_view source_path,
                             platform::DayNumber date, platform::ClockTime time, int sequence) {
    const std::string_view base_name = platform::BaseName(source_path);
    if (base_name.empty() || sequence < kFirstSequence || sequence > kLastSequence) return {};
    const platform::CivilDate civil = platform::CivilFromDayNumber(date);
    // A time of "no time" (0) or an invalid one is shown as midnight.
    const int hundredths = time > 0 ? time - 1 : 0;
    char stamp[24];
    // Clock times count hundredths of a second from 1: 09:30:47 is 3424701, less one 3424700,
    // which gives hour 9 and minute 570 % 60 = 30. The double remainder keeps the year at two
    // digits even when it is negative.
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d-%02d%02d", ((civil.year % 100) + 100) % 100,
                  civil.month, civil.day, hundredths / 360'000 % 24, hundredths / 6'000 % 60);
    std::string name(folder);
    name += stamp;
    if (sequence != kFirstSequence) name += "~" + std::to_string(sequence);
    name += '-';
    name += base_name;
    return name;
}

std::optional<VersionStamp> ParseVersionName(std::string_view name) {
    VersionStamp stamp;
    // More than eleven characters are required, so the fixed positions read below,
    // name[kStampLength] included, all exist.
    if (name.size() <= kStampLength || name[6] != '-') return std::nullopt;
    if (!TwoDigits(name, 0, stamp.year_of_century) || !TwoDigits(name, 2, stamp.month) ||
        !TwoDigits(name, 4, stamp.day) || !TwoDigits(name, 7, stamp.hour) ||
        !TwoDigits(name, 9, stamp.minute)) {
        return std::nullopt;
    }
    if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31 || stamp.hour > 23 ||
        stamp.minute > 59) {
        return std::nullopt;
    }
    std::size_t base_at = kStampLength + 1;
    if (name[kStampLength] != '-') {
        // For "140705-0930~2-VENTAS.APP" the mark "~2-" is 3 long, so the base name starts at 11 +
        // 3 = 14.
        const std::size_t mark = SequenceMark(name.substr(kStampLength), stamp.sequence);
        if (mark == 0) return std::nullopt;
        base_at = kStampLength + mark;
    }
    if (base_at >= name.size()) return std::nullopt;
    stamp.base_name = std::string(name.substr(base_at));
    return stamp;
}

}  // namespace backup
