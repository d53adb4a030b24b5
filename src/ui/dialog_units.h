// Dialog units, the measure in which the window and its controls are laid out: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an eighth of its
// height, as Windows computes them (the average width of A-Z and a-z rounded as Windows rounds
// it, and MulDiv's rounding to the nearest pixel). A face measures its font and gives the
// two base values; the arithmetic is here.
#pragma once

namespace ui {

// a * b / c rounded to the nearest whole number, halves away from zero (Windows' MulDiv).
int MulDiv(int a, int b, int c);

// The pixel height of a font of `points` at `dots_per_inch`, as Windows sizes it.
int FontPixelSize(int points, int dots_per_inch);

// The average character width from the advance, in pixels, of the 52 letters "A".."Z" and
// "a".."z" written together.
int AverageCharacterWidth(int advance_of_52_letters);

class DialogUnits {
public:
    // `average_width` from AverageCharacterWidth, `height` the font's line height in pixels.
    DialogUnits(int average_width, int height) : base_width_(average_width), base_height_(height) {}

    int ToPixelsX(int units) const { return MulDiv(units, base_width_, 4); }
    int ToPixelsY(int units) const { return MulDiv(units, base_height_, 8); }
    int FromPixelsX(int pixels) const { return MulDiv(pixels, 4, base_width_); }
    int FromPixelsY(int pixels) const { return MulDiv(pixels, 8, base_height_); }
    int base_width() const { return base_width_; }
    int base_height() const { return base_height_; }

private:
    int base_width_;
    int base_height_;
};

}  // namespace ui
