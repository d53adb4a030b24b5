#include "ui/placement.h"

#include <QString>
#include <optional>
#include <string>

namespace ui {
namespace {

std::optional<int> ReadNumber(const platform::IniFile& ini, std::string_view section,
                              std::string_view key) {
    bool ok = false;
    const int value = QString::fromStdString(ini.Read(section, key)).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

bool RestorePlacement(const platform::IniFile& ini, std::string_view section, QWidget& window,
                      const DialogUnits& units, Frame frame) {
    const std::string maximize = ini.Read(section, "Maximize");
    if (maximize != "Yes" && maximize != "No") return false;
    const std::optional<int> x = ReadNumber(ini, section, "XPos");
    const std::optional<int> y = ReadNumber(ini, section, "YPos");
    if (x && y) window.move(units.ToPixelsX(*x), units.ToPixelsY(*y));
    const std::optional<int> width = ReadNumber(ini, section, "Width");
    const std::optional<int> height = ReadNumber(ini, section, "Height");
    if (frame == Frame::kResizable && width && height) {
        window.resize(units.ToPixelsX(*width), units.ToPixelsY(*height));
    }
    Qt::WindowStates state;
    if (maximize == "Yes" && frame == Frame::kResizable) state |= Qt::WindowMaximized;
    if (ini.Read(section, "Minimize") == "Yes") state |= Qt::WindowMinimized;
    window.setWindowState(state);
    return true;
}

void StorePlacement(const platform::IniFile& ini, std::string_view section, const QWidget& window,
                    const DialogUnits& units, Frame frame) {
    const bool maximized = window.isMaximized();
    const bool minimized = window.isMinimized();
    ini.Write(section, "Maximize", YesNo(maximized));
    ini.Write(section, "Minimize", YesNo(minimized));
    if (maximized || minimized) return;
    const QPoint at = window.pos();
    ini.Write(section, "XPos", std::to_string(units.FromPixelsX(at.x())));
    ini.Write(section, "YPos", std::to_string(units.FromPixelsY(at.y())));
    if (frame == Frame::kResizable) {
        ini.Write(section, "Width", std::to_string(units.FromPixelsX(window.width())));
        ini.Write(section, "Height", std::to_string(units.FromPixelsY(window.height())));
    }
}

}  // namespace ui
