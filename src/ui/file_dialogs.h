// The three file-open dialogs of the add buttons: "Agregar Apps", "Agregar DCTs" and
// "Agregar Otros". Each is Qt's own dialog (the same on every desktop), in the working folder,
// for several existing files at once, with the one mask of its kind (letter case ignored).
// Choosing leaves the process's working folder as it was.
#pragma once

#include <QFileDialog>
#include <string>
#include <vector>

namespace ui {

enum class ChosenFiles { kApps, kDcts, kOthers };

// Created when the window opens; lives as long as the window.
QFileDialog* NewAddFilesDialog(ChosenFiles kind, QWidget* parent);

// Opens the dialog in `working_folder` and waits until it closes: the full native paths of the
// chosen files, in the order the dialog gives them; none when cancelled.
std::vector<std::string> RunAddFilesDialog(QFileDialog& dialog, const QString& working_folder);

}  // namespace ui
