#include "ui/pictures.h"

namespace ui {

QString PictureN13(std::uint32_t value) {
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
    return digits;
}

QString PictureD6(platform::DayNumber date) {
    if (date <= platform::kNoDate) return {};
    const platform::CivilDate civil = platform::CivilFromDayNumber(date);
    return QStringLiteral("%1/%2/%3")
        .arg(civil.day, 2, 10, QChar(u' '))
        .arg(civil.month, 2, 10, QChar(u'0'))
        .arg(civil.year, 4, 10, QChar(u'0'));
}

QString PictureT1(platform::ClockTime time) {
    if (time <= platform::kNoTime || time > platform::kLastClockTime) return {};
    const int minutes_of_day = (time - 1) / 100 / 60;
    return QStringLiteral("%1:%2")
        .arg(minutes_of_day / 60, 2, 10, QChar(u' '))
        .arg(minutes_of_day % 60, 2, 10, QChar(u'0'));
}

QString PictureS255(std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Characters, not UTF-16 units: a letter outside the basic plane is never cut in two.
    constexpr qsizetype kMostCharacters = 255;
    qsizetype units = 0;
    for (qsizetype characters = 0; units < text.size() && characters < kMostCharacters;
         ++characters) {
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    }
    return text.left(units);
}

}  // namespace ui
