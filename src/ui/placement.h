// A window's placement kept in the INI file under its procedure's name ("Main", "confirmar",
// "confirma_2"): "Maximize" and "Minimize" ("Yes" or "No"), and in dialog units "XPos" and
// "YPos" when the window is neither maximised nor minimised, "Width" and "Height" when it can
// also be resized. A section is read back only when "Maximize" holds "Yes" or "No".
#pragma once

#include <QWidget>
#include <string_view>

#include "platform/ini_file.h"
#include "ui/dialog_units.h"

namespace ui {

enum class Frame { kFixedSize, kResizable };

// Applies the stored placement to `window` before it is shown; false when none is stored.
bool RestorePlacement(const platform::IniFile& ini, std::string_view section, QWidget& window,
                      const DialogUnits& units, Frame frame);

void StorePlacement(const platform::IniFile& ini, std::string_view section, const QWidget& window,
                    const DialogUnits& units, Frame frame);

}  // namespace ui
