// The display pictures of the window's lists: how a size, a date and a time are shown, as
// UTF-8 text.
//
//   n13   1234567 -> "1,234,567"      whole number, thousands separated by ","
//   d6    5 July 2014 -> " 5/07/2014"  day in two positions (a blank for a leading zero),
//                                      two-digit month, four-digit year; no date -> ""
//   t1    09:30 -> " 9:30"            hour in two positions, two-digit minutes; no time -> ""
//   s255  the first 255 characters of a text (characters, not bytes)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace ui {

std::string PictureN13(std::uint32_t value);
std::string PictureD6(platform::DayNumber date);
// A clock time (platform::UnpackTime's result); 0 and invalid times show nothing.
std::string PictureT1(platform::ClockTime time);
std::string PictureS255(std::string_view utf8);

}  // namespace ui
