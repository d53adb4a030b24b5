// The three file-open dialogs of the add buttons, shown with Qt's own dialog (the same on
// every desktop) in Spanish: Qt's texts from its Spanish translation, dates and type names in
// Spanish too. Each is made at its first use and then lives as long as the window.
#pragma once

#include <QFileDialog>
#include <string>
#include <vector>

#include "ui/window_texts.h"

namespace ui {

QFileDialog* NewAddFilesDialog(const FileDialogTexts& texts, QWidget* parent);

// Opens the dialog in `working_folder` and waits until it closes: the full native paths of the
// chosen files, in the order the dialog gives them; none when cancelled. The process's working
// folder stays as it was.
std::vector<std::string> RunAddFilesDialog(QFileDialog& dialog, const QString& working_folder);

}  // namespace ui
