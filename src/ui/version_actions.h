// What the history list's context menu does with the selected version, none of which changes
// a version or a catalogue row:
//
//   Entry                              Refused (a notice) when
//   Abrir                              the version is gone
//   Guardar como…                      the version is gone; the target is in the backup folder
//                                      or is no plain file; asked first when the target exists
//                                      (a warning of its own when it is a watched file)
//   Comparar con el archivo actual     the version or the working file is gone
//   Comparar con la versión anterior   the version or the one before it is gone, or it is the
//                                      file's oldest
//
// A version is opened or handed to a comparison program as a read-only copy in the program's
// scratch folder, never from the backup folder itself; the copies go with this object, when
// the window closes. The comparison program is ARCAVEX.INI's or a known one, started with the
// two files as two arguments and no shell; without one the window shows its own comparison.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "catalogue/list_pages.h"
#include "restore/file_comparison.h"
#include "restore/version_files.h"
#include "ui/version_menu_texts.h"
#include "ui/window_context.h"
#include "ui/window_face.h"

namespace ui {

class VersionActions {
public:
    // `run_busy` runs a step during which the window takes no input (a copy).
    using RunBusy = std::function<void(const std::function<void()>& step)>;
    VersionActions(WindowContext& context, WindowFace& face, RunBusy run_busy);

    // `selected`: the history list's selected row; `previous`: the row before it (the next
    // older version of the same file), none for the oldest.
    void Run(VersionAction action, const catalogue::HistoryListRow& selected,
             const std::optional<catalogue::HistoryListRow>& previous);

    // The scratch folder of the copies handed out so far (empty before the first).
    const std::string& scratch_folder() const { return scratch_.path(); }

private:
    void Open(const catalogue::HistoryListRow& version);
    void SaveAs(const catalogue::HistoryListRow& version);
    void CompareWithCurrent(const catalogue::HistoryListRow& version);
    void CompareWithPrevious(const catalogue::HistoryListRow& version,
                             const std::optional<catalogue::HistoryListRow>& previous);
    // Shows `first` (the older) against `second`, each named by its label for the built-in
    // comparison. `*_is_version`: a stored version, handed to a program only as a copy.
    void Compare(const std::string& first, bool first_is_version, const std::string& first_label,
                 const std::string& second, bool second_is_version,
                 const std::string& second_label);
    // The native path of the version, or none after a notice saying it is gone.
    std::optional<std::string> StoredVersion(const catalogue::HistoryListRow& version);
    // A read-only copy of the native file in the scratch folder, or none after a notice.
    std::optional<std::string> ScratchCopy(const std::string& native, const std::string& name);
    void Refuse(const std::string& text);
    bool Allowed(restore::SaveTarget target, const std::string& path, const std::string& name);

    WindowContext& context_;
    WindowFace& face_;
    RunBusy run_busy_;
    restore::ScratchFolder scratch_;
};

// What the built-in comparison window shows of `comparison`.
ComparisonTexts ComparisonTextsOf(const restore::FileComparison& comparison,
                                  const std::string& first_label, const std::string& second_label);

}  // namespace ui
