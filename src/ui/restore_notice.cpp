// The notice after a restore that did not do everything, in Spanish.
#include "ui/restore_notice.h"

#include <vector>

namespace ui {
namespace {

using platform::StatusKind;

// The system's own words at the end of a failure's message ("No space left on device"), which
// say what no kind does.
std::string SystemWords(const platform::Status& problem) {
    const std::string& message = problem.message();
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Why writing a file failed, as the kind of failure says it.
std::string WriteFailure(const platform::Status& problem) {
    switch (problem.kind()) {
        case StatusKind::kInUse:
            return "está en uso por otro programa (se intentó varias veces; ciérrelo e intente "
                   "de nuevo)";
        case StatusKind::kNotFound: return "su carpeta no existe";
        case StatusKind::kInvalidArgument:
            return "el sistema no permite escribirlo (es de solo lectura o su ruta es demasiado "
                   "larga)";
        case StatusKind::kChanged: return "cambió mientras se copiaba";
        case StatusKind::kOk:
        case StatusKind::kIoError:
        case StatusKind::kCorrupt:
        case StatusKind::kBusy:
        case StatusKind::kNotDurable: break;
    }
    return "no se pudo escribir: " + SystemWords(problem);
}

}  // namespace

std::string NotRestoredReason(const restore::FileRestore& file) {
    switch (file.outcome) {
        case restore::RestoreOutcome::kNoStoredCopy:
            return "su copia guardada ya no está en la carpeta de copias";
        case restore::RestoreOutcome::kKept:
            return "su contenido actual no tiene copia y no se pudo guardar antes de restaurar: " +
                   WriteFailure(file.problem);
        case restore::RestoreOutcome::kNotRestored: {
            std::string reason = WriteFailure(file.problem);
            if (!file.kept_as.empty()) {
                reason += "; su contenido actual quedó guardado además como " + file.kept_as;
            }
            return reason;
        }
        case restore::RestoreOutcome::kRestored:
        case restore::RestoreOutcome::kNothingStored: break;
    }
    return {};
}

std::string RestoreNoticeText(const restore::RestoreResult& result) {
    std::vector<std::string> lines;
    const std::vector<const restore::FileRestore*> not_restored = result.NotRestored();
    if (!not_restored.empty()) {
        const std::size_t count = not_restored.size();
        lines.push_back(count == 1
                            ? std::string("1 archivo no se restauró y conserva lo que tenía:")
                            : std::to_string(count) +
                                  " archivos no se restauraron y conservan lo que tenían:");
        for (std::size_t at = 0; at < count && at < kMostRestoredFilesNamed; ++at) {
            lines.push_back(not_restored[at]->path + ": " + NotRestoredReason(*not_restored[at]));
        }
        if (count > kMostRestoredFilesNamed) {
            lines.push_back("... y " + std::to_string(count - kMostRestoredFilesNamed) + " más.");
        }
    }
    if (!result.ended_early.ok()) {
        if (!lines.empty()) lines.emplace_back();
        lines.push_back(
            "La lista de archivos no se pudo leer entera: los archivos que siguen a los " +
            std::to_string(result.files.size()) + " examinados no se restauraron.");
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace ui
