// The Qt face's side of dialog units: the window's fonts, their measured base units,
// dialog-unit points, sizes and rectangles in pixels, and placements applied to a widget.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui/dialog_units.h"
#include "ui/placement.h"
#include "ui/window_layout.h"

namespace ui {

// "Times New Roman" (or its metric twin Liberation Serif) at `points`, sized in whole pixels
// as Windows sizes a font of that many points at the screen's resolution.
QFont WindowFont(int points, int dots_per_inch);

// The dialog units of `font`: its average character width and its height.
DialogUnits UnitsOf(const QFont& font);

inline QPoint ToPixels(const DialogUnits& units, QPoint at) {
    return {units.ToPixelsX(at.x()), units.ToPixelsY(at.y())};
}
inline QSize ToPixels(const DialogUnits& units, QSize size) {
    return {units.ToPixelsX(size.width()), units.ToPixelsY(size.height())};
}

// Where a control stands: its rectangle in pixels, a width or height of 0 taken from `natural`.
QRect PlaceOf(const DialogUnits& units, int x, int y, int width, int height, QSize natural);

// A window's placement, in dialog units, applied to it before it shows and read from it.
void ApplyPlacementTo(QWidget& window, const Placement& placement, const DialogUnits& units);
Placement PlacementOf(const QWidget& window, const DialogUnits& units);

}  // namespace ui
