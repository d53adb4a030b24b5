#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdlib>

namespace ui {

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long rounded = (product >= 0) == (c > 0)
                                  ? (std::llabs(product) + half) / std::llabs(c)
                                  : -((std::llabs(product) + half) / std::llabs(c));
    return static_cast<int>(rounded);
}

QFont WindowFont(int points, int dots_per_inch) {
    QFont font;
    font.setFamilies(
        QStringList{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(MulDiv(points, dots_per_inch, 72));
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base_width_ = (letters / 26 + 1) / 2;
    base_height_ = metrics.height();
}

}  // namespace ui
