/*
 * Looks up Qt's Spanish translation in Qt's own folder and installs it.
 */
#include "ui/spanish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

bool InstallQtSpanish(QTranslator& translator) {
    // A failed load stops at the &&, so nothing is installed.
    return translator.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
           QCoreApplication::installTranslator(&translator);
}

}  // namespace ui
