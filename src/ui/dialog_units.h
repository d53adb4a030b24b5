// Dialog units, the measure in which the window and its controls are laid out: a horizontal
// unit is a quarter of the window font's average character width, a vertical unit an eighth
// of its height, as Windows computes them (the average width of A-Z and a-z rounded as
// Windows rounds it, and MulDiv's rounding to the nearest pixel).
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ui {

// a * b / c rounded to the nearest whole number, halves away from zero (Windows' MulDiv).
int MulDiv(int a, int b, int c);

// The window's fonts: "Times New Roman" (or its metric twin Liberation Serif) at `points`,
// sized in whole pixels as Windows sizes a font of that many points at the screen's
// resolution.
QFont WindowFont(int points, int dots_per_inch);

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int ToPixelsX(int units) const { return MulDiv(units, base_width_, 4); }
    int ToPixelsY(int units) const { return MulDiv(units, base_height_, 8); }
    int FromPixelsX(int pixels) const { return MulDiv(pixels, 4, base_width_); }
    int FromPixelsY(int pixels) const { return MulDiv(pixels, 8, base_height_); }
    QPoint ToPixels(QPoint units) const { return {ToPixelsX(units.x()), ToPixelsY(units.y())}; }
    QSize ToPixels(QSize units) const {
        return {ToPixelsX(units.width()), ToPixelsY(units.height())};
    }

private:
    int base_width_;
    int base_height_;
};

}  // namespace ui
