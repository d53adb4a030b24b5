/*
 * Uses one Spanish locale both as Qt's default and to look up Qt's own translation.
 */
#include "ui/qt/spanish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

QLocale SpanishLocale() { return QLocale(QLocale::Spanish, QLocale::Spain); }

bool InstallQtSpanish(QTranslator& translator) {
    // Comes first, so dates are Spanish even without the translation.
    QLocale::setDefault(SpanishLocale());
    return translator.load(SpanishLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
           QCoreApplication::installTranslator(&translator);
}

}  // namespace ui
