/*
 * Whole-number arithmetic behind the pixel layout: FontPixelSize rounds through MulDiv, while the
 * average width has its own rounding.
 */
#include "ui/dialog_units.h"

#include <cstdlib>

namespace ui {

// c must not be zero. 78 * 7 / 4 = 136.5 gives (546 + 2) / 4 = 137.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long rounded = (product >= 0) == (c > 0)
                                  ? (std::llabs(product) + half) / std::llabs(c)
                                  : -((std::llabs(product) + half) / std::llabs(c));
    return static_cast<int>(rounded);
}

int FontPixelSize(int points, int dots_per_inch) { return MulDiv(points, dots_per_inch, 72); }

int AverageCharacterWidth(int advance_of_52_letters) {
    // Windows halves the advance of 26 letter pairs, rounding up.
    return (advance_of_52_letters / 26 + 1) / 2;
}

}  // namespace ui
