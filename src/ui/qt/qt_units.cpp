/*
 * Turns dialog units into Qt fonts, rectangles and window placements, and back. The base units are
 * measured from a font made by WindowFont, so sizes converted with them follow that font.
 */
#include "ui/qt/qt_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace ui {

QFont WindowFont(int points, int dots_per_inch) {
    QFont font;
    font.setFamilies(
        QStringList{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
    font.setStyleHint(QFont::Serif);
    // A size in pixels keeps Qt from converting points by its own idea of the resolution.
    font.setPixelSize(FontPixelSize(points, dots_per_inch));
    return font;
}

DialogUnits UnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // This is the total width of all 52 letters; AverageCharacterWidth takes that sum, not an
    // average.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits(AverageCharacterWidth(letters), metrics.height());
}

QRect PlaceOf(const DialogUnits& units, int x, int y, int width, int height, QSize natural) {
    // `natural` is already in pixels and is used unconverted: width 40 with height 0 gives 40
    // units converted and the natural height.
    return QRect(ToPixels(units, QPoint(x, y)),
                 QSize(width != 0 ? units.ToPixelsX(width) : natural.width(),
                       height != 0 ? units.ToPixelsY(height) : natural.height()));
}

// Position and size each apply as a pair: with x but no y the window is not moved.
void ApplyPlacementTo(QWidget& window, const Placement& placement, const DialogUnits& units) {
    if (placement.x && placement.y) {
        window.move(units.ToPixelsX(*placement.x), units.ToPixelsY(*placement.y));
    }
    if (placement.width && placement.height) {
        window.resize(units.ToPixelsX(*placement.width), units.ToPixelsY(*placement.height));
    }
    // Starts from no state, so a placement with neither flag returns the window to normal.
    Qt::WindowStates state;
    if (placement.maximized) state |= Qt::WindowMaximized;
    if (placement.minimized) state |= Qt::WindowMinimized;
    window.setWindowState(state);
}

Placement PlacementOf(const QWidget& window, const DialogUnits& units) {
    Placement placement;
    placement.maximized = window.isMaximized();
    placement.minimized = window.isMinimized();
    // x() and y() include the window frame while width() and height() leave it out, which matches
    // what move() and resize() take.
    placement.x = units.FromPixelsX(window.x());
    placement.y = units.FromPixelsY(window.y());
    placement.width = units.FromPixelsX(window.width());
    placement.height = units.FromPixelsY(window.height());
    return placement;
}

}  // namespace ui
