/*
 * Carries out the entry chosen in the history list's menu: open a version, save it elsewhere, or
 * compare it with the working file or an older version. Run picks the action, and each action
 * first has StoredVersion confirm that the version still exists. Copies for opening or for a
 * comparison program go through ScratchCopy, and slow file work runs inside run_busy_. A helper
 * that fails shows its notice through Refuse and returns none, so the action only has to stop.
 */
#include "ui/version_actions.h"

#include "platform/path.h"
#include "platform/program_start.h"
#include "platform/text.h"

namespace ui {
namespace {

constexpr char kSaveTitle[] = "Guardar versión como";
constexpr char kComparisonTitle[] = "Comparación de versiones";

// A version's own name, stamp included: how the user tells versions apart.
std::string VersionLabel(const catalogue::HistoryListRow& version) {
    return std::string(platform::BaseName(version.destino.view()));
}

std::string Bytes(std::uint64_t size) { return std::to_string(size) + " bytes"; }

}  // namespace

// Context and face are kept as references and must outlive this object.
VersionActions::VersionActions(WindowContext& context, WindowFace& face, RunBusy run_busy)
    : context_(context), face_(face), run_busy_(std::move(run_busy)) {}

void VersionActions::Run(VersionAction action, const catalogue::HistoryListRow& selected,
                         const std::optional<catalogue::HistoryListRow>& previous) {
    // Called once for each chosen entry, ahead of the first Examine of any action.
    context_.files.BeginOperation();
    switch (action) {
        case VersionAction::kOpen: Open(selected); break;
        case VersionAction::kSaveAs: SaveAs(selected); break;
        case VersionAction::kCompareWithCurrent: CompareWithCurrent(selected); break;
        case VersionAction::kCompareWithPrevious: CompareWithPrevious(selected, previous); break;
    }
}

// Refusals and failed steps share this one kind and title; the text alone tells them apart. It
// only shows the notice, so the caller still has to return.
void VersionActions::Refuse(const std::string& text) {
    face_.ShowNotice({NoticeKind::kVersionNotDone, kNotRunTitle, text});
}

std::optional<std::string> VersionActions::StoredVersion(const catalogue::HistoryListRow& version) {
    // The check uses the path as the catalogue stores it, while the result is the native path that
    // programs and file reads need.
    if (!context_.files.Examine(version.destino.view()).entry) {
        Refuse("La versión ya no está en la carpeta de respaldo:\n" + version.destino.str());
        return std::nullopt;
    }
    return restore::NativeVersionPath(context_.working_folder, version.destino.view());
}

std::optional<std::string> VersionActions::ScratchCopy(const std::string& native,
                                                       const std::string& name) {
    std::optional<platform::Result<std::string>> copy;
    // The result is filled in by the step, so run_busy_ must have run it to the end before it
    // returns: the next line reads the optional without testing it.
    run_busy_([&] { copy = scratch_.CopyOut(native, name); });
    if (!copy->ok()) {
        Refuse("No se pudo copiar la versión a la carpeta temporal:\n" + copy->status().ToString());
        return std::nullopt;
    }
    return copy->value();
}

void VersionActions::Open(const catalogue::HistoryListRow& version) {
    const std::optional<std::string> stored = StoredVersion(version);
    if (!stored) return;
    const std::optional<std::string> copy = ScratchCopy(*stored, VersionLabel(version));
    if (!copy) return;
    // A function set in the context takes the place of the window's own way to open a document.
    if (context_.open_document) {
        context_.open_document(*copy);
    } else {
        face_.OpenDocument(*copy);
    }
}

// Decides whether the save may go on: a new target passes without a word, an existing one depends
// on the user's answer, and a target that cannot be used is refused with a notice. False means
// that nothing is written.
bool VersionActions::Allowed(restore::SaveTarget target, const std::string& path,
                             const std::string& name) {
    switch (target) {
        case restore::SaveTarget::kNew: return true;
        case restore::SaveTarget::kExisting:
            return face_.Ask(
                {"Confirma el reemplazo:",
                 "Ya existe el archivo\n" + path + "\n\n¿Reemplazarlo por la versión " + name + "?",
                 "Si-Reemplazar", "No-Cancelar", false});
        case restore::SaveTarget::kWatched:
            // The last value, true here and false above, makes this question a warning. It says
            // that the current content may be lost, as the target is a working file.
            return face_.Ask(
                {"Atención: archivo del listado",
                 "ATENCIÓN: " + path +
                     "\nes un archivo del listado, del que se guardan copias.\n\nReemplazarlo "
                     "por la versión " +
                     name +
                     " cambia el archivo de trabajo; lo que tiene ahora se pierde si no se "
                     "copió antes.\n\n¿Reemplazar el archivo del listado?",
                 "Si-Reemplazar archivo del listado", "No-Cancelar", true});
        case restore::SaveTarget::kInBackupFolder:
            Refuse("No se guarda en la carpeta de respaldo: sus versiones no se reemplazan.");
            return false;
        case restore::SaveTarget::kNotAFile:
            Refuse("No se puede guardar la versión en\n" + path);
            return false;
    }
    return false;
}

void VersionActions::SaveAs(const catalogue::HistoryListRow& version) {
    // Only the existence matters here: the save below takes the catalogue's path of the version,
    // not the native one.
    if (!StoredVersion(version)) return;
    const std::string current =
        restore::NativeVersionPath(context_.working_folder, version.archivo.view());
    // The dialog starts in the working file's folder, not in the backup folder, where a save would
    // be refused. The working file itself need not exist, as only its folder is used.
    const std::string folder(platform::SplitNativePath(current).first);
    const std::string target =
        face_.ChooseSaveFile({kSaveTitle, folder, restore::SaveNameOf(version.destino.view())});
    // The user cancelled, which needs no notice.
    if (target.empty()) return;
    // Can only be examined now, as the user has just chosen it; the save dialog itself does not
    // ask about an existing file.
    const restore::SaveTarget examined = restore::ExamineSaveTarget(
        context_.catalogue, context_.files, context_.working_folder, target);
    if (!Allowed(examined, target, VersionLabel(version))) return;
    platform::Status saved;
    run_busy_(
        [&] { saved = restore::SaveVersionAs(context_.files, version.destino.view(), target); });
    if (!saved.ok()) Refuse("No se pudo guardar la versión:\n" + saved.ToString());
}

// Needs both files: the version is checked first, then the working file, so when both are gone the
// notice names the version.
void VersionActions::CompareWithCurrent(const catalogue::HistoryListRow& version) {
    const std::optional<std::string> stored = StoredVersion(version);
    if (!stored) return;
    if (!context_.files.Examine(version.archivo.view()).entry) {
        Refuse("El archivo actual no existe:\n" + version.archivo.str());
        return;
    }
    const std::string current =
        restore::NativeVersionPath(context_.working_folder, version.archivo.view());
    // The working file is no version, so a comparison program gets the file itself and not a copy.
    // Its path serves as its label too, while the version is labelled by its name.
    Compare(*stored, true, VersionLabel(version), current, false, current);
}

void VersionActions::CompareWithPrevious(const catalogue::HistoryListRow& version,
                                         const std::optional<catalogue::HistoryListRow>& previous) {
    // The oldest version has nothing before it; this is answered before any file is looked at.
    if (!previous) {
        Refuse("Es la versión más antigua del archivo: no hay una versión anterior.");
        return;
    }
    const std::optional<std::string> stored = StoredVersion(version);
    if (!stored) return;
    const std::optional<std::string> older = StoredVersion(*previous);
    if (!older) return;
    // The older version goes first, so lines found only in the newer one are marked as added.
    Compare(*older, true, VersionLabel(*previous), *stored, true, VersionLabel(version));
}

void VersionActions::Compare(const std::string& first, bool first_is_version,
                             const std::string& first_label, const std::string& second,
                             bool second_is_version, const std::string& second_label) {
    const restore::ComparisonProgram program =
        restore::ChooseComparisonProgram(context_.ini, context_.comparison_programs);
    // A program that is named in the settings but not found ends the comparison here; the built-in
    // one does not step in silently.
    if (!program.named_but_missing.empty()) {
        Refuse(std::string("No se encuentra el programa de comparación que indica ARCAVEX.INI ([") +
               restore::kComparisonSection + "] " + restore::kComparisonKey + "):\n" +
               program.named_but_missing);
        return;
    }
    // No program at all: the window compares the files itself. They are only read, so no scratch
    // copies are made.
    if (program.path.empty()) {
        std::optional<platform::Result<restore::FileComparison>> compared;
        run_busy_([&] { compared = restore::CompareFiles(first, second); });
        if (!compared->ok()) {
            Refuse("No se pudieron leer los archivos:\n" + compared->status().ToString());
            return;
        }
        face_.ShowComparison(ComparisonTextsOf(compared->value(), first_label, second_label));
        return;
    }
    // A comparison program may save what it shows: it is given copies of versions, never
    // the backup folder's files.
    std::optional<std::string> first_file =
        first_is_version ? ScratchCopy(first, first_label) : first;
    // ScratchCopy has already told the user why, so a second notice would only repeat it.
    if (!first_file) return;
    std::optional<std::string> second_file =
        second_is_version ? ScratchCopy(second, second_label) : second;
    if (!second_file) return;
    // The program gets the older file first, in the same order as the built-in comparison. The
    // copies belong to scratch_ and not to this call, so they are still there after it returns.
    const platform::Status started =
        platform::StartProgram(program.path, {*first_file, *second_file});
    if (!started.ok())
        Refuse("No se pudo iniciar el programa de comparación:\n" + started.ToString());
}

// Builds one of two texts under the same heading: marked lines when the files were compared as
// text, otherwise a verdict with both sizes and the place of the first difference.
ComparisonTexts ComparisonTextsOf(const restore::FileComparison& comparison,
                                  const std::string& first_label, const std::string& second_label) {
    std::string text = "--- " + first_label + "\n+++ " + second_label + "\n";
    if (comparison.as_text) {
        text += comparison.equal ? "Los archivos son iguales.\n\n" : "\n";
        for (const restore::DiffLine& line : comparison.lines) {
            // Each mark is two characters wide, so the texts stay aligned: a replaced line may
            // show as "- viejo" above "+ nuevo".
            switch (line.mark) {
                case restore::LineMark::kSame: text += "  "; break;
                case restore::LineMark::kRemoved: text += "- "; break;
                case restore::LineMark::kAdded: text += "+ "; break;
            }
            text += line.text;
            text += '\n';
        }
        return {kComparisonTitle, text};
    }
    text += comparison.equal ? "\nLos archivos son iguales.\n" : "\nLos archivos son distintos.\n";
    text += "Tamaño de " + first_label + ": " + Bytes(comparison.first_size) + "\n";
    text += "Tamaño de " + second_label + ": " + Bytes(comparison.second_size) + "\n";
    // Tests whether there is a position, not its value: files that differ in their very first byte
    // have position 0, which must still be shown.
    if (comparison.first_difference) {
        text += "Primera diferencia en el byte " + std::to_string(*comparison.first_difference) +
                " (contando desde 0)\n";
    }
    return {kComparisonTitle, text};
}

}  // namespace ui
