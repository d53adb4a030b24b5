// Qt's own texts in Spanish ("Abrir", "Cancelar" in the file dialogs), from Qt's translation
// "qtbase_es" (Debian's qt6-translations-l10n), and Spanish dates, month names and numbers in
// Qt's widgets. When the translation is not installed Qt's texts stay English; that is no
// error.
#pragma once

#include <QLocale>

class QTranslator;

namespace ui {

// Spanish as spoken in Spain.
QLocale SpanishLocale();

// Loads the translation into `translator`, installs it in the application and makes Spanish
// the default locale; false when the translation is not there.
bool InstallQtSpanish(QTranslator& translator);

}  // namespace ui
