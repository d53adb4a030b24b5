/*
 * Reads and writes a window's placement as text entries in one INI section. Both directions apply
 * the same limits: a position or a size counts only as a pair, and a size only for a resizable
 * window. Missing or unreadable numbers become empty optionals, which leave that part of the
 * placement unset.
 */
#include "ui/placement.h"

#include <charconv>
#include <string>

#include "platform/text.h"

namespace ui {
namespace {

std::optional<int> ReadNumber(const platform::IniFile& ini, std::string_view section,
                              std::string_view key) {
    const std::string text = ini.Read(section, key);
    // The trimmed view points into `text`, which therefore has to stay a named local until the
    // parse is done.
    const std::string_view digits = platform::TrimTrailingBlanks(platform::TrimLeadingBlanks(text));
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // The whole entry must be a number: "12px" stops before the end, and a value too large for int
    // sets the error.
    if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

std::optional<Placement> ReadPlacement(const platform::IniFile& ini, std::string_view section,
                                       Frame frame) {
    const std::string maximize = ini.Read(section, "Maximize");
    // The comparison is exact, so "yes" in lower case also counts as nothing stored.
    if (maximize != "Yes" && maximize != "No") return std::nullopt;
    Placement placement;
    placement.maximized = maximize == "Yes" && frame == Frame::kResizable;
    placement.minimized = ini.Read(section, "Minimize") == "Yes";
    const std::optional<int> x = ReadNumber(ini, section, "XPos");
    const std::optional<int> y = ReadNumber(ini, section, "YPos");
    if (x && y) {
        placement.x = x;
        placement.y = y;
    }
    const std::optional<int> width = ReadNumber(ini, section, "Width");
    const std::optional<int> height = ReadNumber(ini, section, "Height");
    if (frame == Frame::kResizable && width && height) {
        placement.width = width;
        placement.height = height;
    }
    return placement;
}

void WritePlacement(const platform::IniFile& ini, std::string_view section,
                    const Placement& placement, Frame frame) {
    ini.Write(section, "Maximize", YesNo(placement.maximized));
    ini.Write(section, "Minimize", YesNo(placement.minimized));
    // The size and position entries are left alone here, so a window closed maximised or minimised
    // does not replace them with the geometry of that state.
    if (placement.maximized || placement.minimized) return;
    if (placement.x && placement.y) {
        ini.Write(section, "XPos", std::to_string(*placement.x));
        ini.Write(section, "YPos", std::to_string(*placement.y));
    }
    if (frame == Frame::kResizable && placement.width && placement.height) {
        ini.Write(section, "Width", std::to_string(*placement.width));
        ini.Write(section, "Height", std::to_string(*placement.height));
    }
}

}  // namespace ui
