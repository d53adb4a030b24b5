/*
 * Formats numbers, dates, times and long texts for the lists, each function depending on nothing
 * but its argument.
 */
#include "ui/pictures.h"

#include <cstdio>

namespace ui {

std::string PictureN13(std::uint32_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so an insertion never shifts a position still to come: 1234567 gets
    // commas at 4 and then 1. Stopping at 0 keeps 123456 from starting with one.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

std::string PictureD6(platform::DayNumber date) {
    if (date <= platform::kNoDate) return {};
    const platform::CivilDate civil = platform::CivilFromDayNumber(date);
    char text[16];
    std::snprintf(text, sizeof text, "%2d/%02d/%04d", civil.day, civil.month, civil.year);
    return text;
}

std::string PictureT1(platform::ClockTime time) {
    if (time <= platform::kNoTime || time > platform::kLastClockTime) return {};
    // Times count hundredths of a second starting at 1, so 3420001 gives 34200 seconds, 570
    // minutes and " 9:30".
    const int minutes_of_day = (time - 1) / 100 / 60;
    char text[8];
    std::snprintf(text, sizeof text, "%2d:%02d", minutes_of_day / 60, minutes_of_day % 60);
    return text;
}

std::string PictureS255(std::string_view utf8) {
    // Characters, not bytes: a letter of several bytes is never cut in two.
    constexpr int kMostCharacters = 255;
    int characters = 0;
    std::size_t at = 0;
    for (; at < utf8.size(); ++at) {
        // In UTF-8 the bytes after a character's first have 10 as their top bits.
        const bool starts_a_character = (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80;
        // Stops at the first byte of character 256, which leaves character 255 whole.
        if (starts_a_character && characters++ == kMostCharacters) break;
    }
    return std::string(utf8.substr(0, at));
}

}  // namespace ui
