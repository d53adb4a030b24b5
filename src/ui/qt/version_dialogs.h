// The Qt face of the lists' context menus and of what the history list's entries show: a
// menu, the save dialog of "Guardar como…", a yes-or-no question and the program's own
// comparison window. Each runs modally over `parent` and decides nothing.
#pragma once

#include <QPoint>
#include <optional>
#include <string>
#include <vector>

#include "ui/version_menu_texts.h"

class QWidget;

namespace ui {

// A context menu of `entries` at `global` (screen coordinates), named `name`: the index of
// the entry chosen, none when it was dismissed.
std::optional<std::size_t> RunMenu(QWidget* parent, const char* name, const QPoint& global,
                                   const std::vector<const char*>& entries);

// The save dialog (Qt's own, as the add dialogs are); it asks nothing about an existing file.
std::string RunSaveDialog(QWidget* parent, const SaveDialogTexts& texts);

// True only for the yes-button; Escape, closing and Enter (on the focused no-button) say no.
bool RunQuestion(QWidget* parent, const Question& question);

void RunComparisonWindow(QWidget* parent, const ComparisonTexts& comparison);

}  // namespace ui
