// The Qt face of the history list's context menu and of what its entries show: the menu
// itself, the save dialog of "Guardar como…", a yes-or-no question and the program's own
// comparison window. Each runs modally over `parent` and decides nothing.
#pragma once

#include <QPoint>
#include <optional>
#include <string>

#include "ui/version_menu_texts.h"

class QWidget;

namespace ui {

// The menu at `global` (screen coordinates): the entry chosen, none when it was dismissed.
std::optional<VersionAction> RunHistoryMenu(QWidget* parent, const QPoint& global);

// The save dialog (Qt's own, as the add dialogs are); it asks nothing about an existing file.
std::string RunSaveDialog(QWidget* parent, const SaveDialogTexts& texts);

// True only for the yes-button; Escape, closing and Enter (on the focused no-button) say no.
bool RunQuestion(QWidget* parent, const Question& question);

void RunComparisonWindow(QWidget* parent, const ComparisonTexts& comparison);

}  // namespace ui
