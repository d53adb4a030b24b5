// A window's placement kept in the INI file under its procedure's name ("Main", "confirmar",
// "confirma_2"): "Maximize" and "Minimize" ("Yes" or "No"), and in dialog units "XPos" and
// "YPos" when the window is neither maximised nor minimised, "Width" and "Height" when it can
// also be resized. A section is read back only when "Maximize" holds "Yes" or "No". A face
// converts between dialog units and its pixels (ui/dialog_units.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/ini_file.h"

namespace ui {

enum class Frame { kFixedSize, kResizable };

struct Placement {
    bool maximized = false;
    bool minimized = false;
    std::optional<int> x, y;           // the top-left corner; none keeps the face's own
    std::optional<int> width, height;  // only for a resizable window; none keeps its size
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The stored placement, as the window should take it; none when "Maximize" is neither "Yes"
// nor "No" (nothing stored, or something else). A fixed-size window is never maximised and
// takes no size; an entry that is not a whole number is left out (a position needs both).
std::optional<Placement> ReadPlacement(const platform::IniFile& ini, std::string_view section,
                                       Frame frame);

// Writes `placement` as the window had it at closing.
void WritePlacement(const platform::IniFile& ini, std::string_view section,
                    const Placement& placement, Frame frame);

}  // namespace ui
