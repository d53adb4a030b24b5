// Qt's own texts in Spanish ("Abrir", "Cancelar", "Aceptar" in the file dialogs and message
// boxes), from Qt's translation "qtbase_es" (Debian's qt6-translations-l10n). When it is not
// installed Qt's parts stay English; that is no error.
#pragma once

class QTranslator;

namespace ui {

// Loads the translation into `translator` and installs it in the application; false when it
// is not there.
bool InstallQtSpanish(QTranslator& translator);

}  // namespace ui
