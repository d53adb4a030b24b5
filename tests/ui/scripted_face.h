// A face for the window logic's tests: it records what it is told to show and answers the
// dialogs from a script, with no display and no toolkit. `during_operation` runs each time the
// logic shows progress, so a test can act while an operation is running.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/window_face.h"

namespace ui_testing {

struct ShownRows {
    int rows = 0;
    int selected = -1;
    int times = 0;  // how often the list was shown
};

class ScriptedFace : public ui::WindowFace {
public:
    // --- the script ---
    std::deque<bool> confirm_answers;                   // yes or no, in order; none left answers no
    std::deque<std::vector<std::string>> chosen_files;  // none left cancels
    std::deque<std::string> saved_as;                   // none left cancels
    std::deque<bool> ask_answers;                       // none left answers no
    ui::Placement placement_at_close;
    std::function<void()> during_operation;

    // --- what was shown ---
    ShownRows files, history;
    int limit = 0;
    std::vector<ui::ConfirmationDialog> confirmations;
    std::vector<std::string> procedures_while_confirming;
    std::vector<ui::FileDialogTexts> file_dialogs;
    std::vector<std::string> file_dialog_folders;
    std::vector<ui::Notice> notices;
    std::vector<ui::ProgressTexts> progress;
    int progress_closed = 0;
    int busy_changes = 0;
    bool busy = false;
    int redisplays = 0;
    std::vector<ui::Placement> applied;
    int ended = 0;
    std::vector<std::string> documents;
    std::vector<ui::SaveDialogTexts> save_dialogs;
    std::vector<ui::Question> questions;
    std::vector<ui::ComparisonTexts> comparisons;
    std::function<std::string()> procedure_now;  // the error manager's, seen while confirming
    std::function<void()> while_confirming;      // what happens while a confirmation is open

    void ShowRows(ui::ListId list, int rows, int selected) override {
        ShownRows& shown = list == ui::ListId::kFiles ? files : history;
        shown = {rows, selected, shown.times + 1};
    }
    void ShowLimit(int value) override { limit = value; }
    ui::ConfirmationAnswer Confirm(const ui::ConfirmationDialog& dialog) override {
        confirmations.push_back(dialog);
        if (procedure_now) procedures_while_confirming.push_back(procedure_now());
        if (while_confirming) while_confirming();
        bool yes = false;
        if (!confirm_answers.empty()) {
            yes = confirm_answers.front();
            confirm_answers.pop_front();
        }
        return {yes, true, dialog_placement};
    }
    std::vector<std::string> ChooseFiles(const ui::FileDialogTexts& dialog,
                                         const std::string& folder) override {
        file_dialogs.push_back(dialog);
        file_dialog_folders.push_back(folder);
        if (chosen_files.empty()) return {};
        std::vector<std::string> chosen = chosen_files.front();
        chosen_files.pop_front();
        return chosen;
    }
    void ShowNotice(const ui::Notice& notice) override { notices.push_back(notice); }
    std::string ChooseSaveFile(const ui::SaveDialogTexts& dialog) override {
        save_dialogs.push_back(dialog);
        return Next(saved_as, std::string());
    }
    bool Ask(const ui::Question& question) override {
        questions.push_back(question);
        return Next(ask_answers, false);
    }
    void ShowComparison(const ui::ComparisonTexts& comparison) override {
        comparisons.push_back(comparison);
    }
    void SetBusy(bool value) override {
        busy = value;
        ++busy_changes;
    }
    void ShowProgress(const ui::ProgressTexts& texts) override {
        progress.push_back(texts);
        if (during_operation) during_operation();
    }
    void CloseProgress() override { ++progress_closed; }
    void Redisplay() override { ++redisplays; }
    void ApplyPlacement(const ui::Placement& placement) override { applied.push_back(placement); }
    ui::Placement CurrentPlacement() const override { return placement_at_close; }
    void EndWindow() override { ++ended; }
    void OpenDocument(const std::string& native_path) override { documents.push_back(native_path); }

    ui::Placement dialog_placement;  // a confirmation's placement at closing

private:
    template <typename T>
    static T Next(std::deque<T>& script, T otherwise) {
        if (script.empty()) return otherwise;
        T next = std::move(script.front());
        script.pop_front();
        return next;
    }
};

}  // namespace ui_testing
