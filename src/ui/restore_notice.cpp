// The notice after a restore that did not do everything, in Spanish.
#include "ui/restore_notice.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {
namespace {

using platform::StatusKind;

// The system's own words at the end of a failure's message ("No space left on device"), which
// say what no kind does. Windows gives them in its own language; the C library's English texts
// of the failures a write meets are said in Spanish, any other as it stands.
std::string SystemWords(const platform::Status& problem) {
    const std::string& message = problem.message();
    // The last ": " counts, as the text before it may hold others: "a: b: File too large" gives
    // "File too large". A message without one is taken whole.
    const std::size_t colon = message.rfind(": ");
    std::string words = colon == std::string::npos ? message : message.substr(colon + 2);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kSpanish{{
        {"Operation not permitted", "el sistema no lo permite"},
        {"Permission denied", "no hay permiso para escribirlo"},
        {"No space left on device", "el disco está lleno"},
        {"Disk quota exceeded", "se superó la cuota de disco"},
        {"Read-only file system", "el disco es de solo lectura"},
        {"Input/output error", "error de entrada y salida del disco"},
        {"File too large", "el archivo es demasiado grande"},
        {"Is a directory", "es una carpeta"},
        {"Not a directory", "una parte de su ruta no es una carpeta"},
        {"File name too long", "su nombre es demasiado largo"},
        {"Text file busy", "es un programa que se está ejecutando"},
        {"Device or resource busy", "está ocupado"},
        {"Too many open files", "hay demasiados archivos abiertos"},
    }};
    // Only an exact match is translated; a text that differs in one letter or in case goes through
    // unchanged.
    for (const auto& [english, spanish] : kSpanish) {
        if (words == english) return std::string(spanish);
    }
    return words;
}

// Why writing a file failed, as the kind of failure says it.
std::string WriteFailure(const platform::Status& problem) {
    // There is no default: a kind without a sentence of its own breaks out to the general text at
    // the end.
    switch (problem.kind()) {
        case StatusKind::kInUse:
            return "está en uso por otro programa (se intentó varias veces; ciérrelo e intente "
                   "de nuevo)";
        case StatusKind::kNotFound: return "su carpeta no existe";
        case StatusKind::kInvalidArgument:
            return "el sistema no permite escribirlo (es de solo lectura o su ruta es demasiado "
                   "larga)";
        case StatusKind::kChanged: return "cambió mientras se copiaba";
        // These kinds say too little by themselves, so the system's words are added: kIoError with
        // "x: No space left on device" becomes "no se pudo escribir: el disco está lleno".
        case StatusKind::kOk:
        case StatusKind::kIoError:
        case StatusKind::kCorrupt:
        case StatusKind::kBusy:
        case StatusKind::kNotDurable: break;
    }
    return "no se pudo escribir: " + SystemWords(problem);
}

}  // namespace

// Empty for the two outcomes that are no failure, so a caller can put the result after a path only
// for files that were not restored.
std::string NotRestoredReason(const restore::FileRestore& file) {
    switch (file.outcome) {
        case restore::RestoreOutcome::kNoStoredCopy:
            return "su copia guardada ya no está en la carpeta de copias";
        case restore::RestoreOutcome::kKept:
            // Here the problem comes from saving the current content, a step before the restore,
            // so the sentence names that step before the cause.
            return "su contenido actual no tiene copia y no se pudo guardar antes de restaurar: " +
                   WriteFailure(file.problem);
        case restore::RestoreOutcome::kNotRestored: {
            std::string reason = WriteFailure(file.problem);
            // The name is added only when there is one; the reason for the failure stays in front.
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

// Collects whole lines first and joins them last, so a result with nothing to report leaves no
// lines and gives the empty text that means "no notice".
std::string RestoreNoticeText(const restore::RestoreResult& result) {
    std::vector<std::string> lines;
    const std::vector<const restore::FileRestore*> not_restored = result.NotRestored();
    if (!not_restored.empty()) {
        const std::size_t count = not_restored.size();
        lines.push_back(count == 1
                            ? std::string("1 archivo no se restauró y conserva lo que tenía:")
                            : std::to_string(count) +
                                  " archivos no se restauraron y conservan lo que tenían:");
        // Two limits: the number of files and the most that are named. With 25 files 20 are named
        // and the tail says "... y 5 más."; with exactly 20 there is no tail.
        for (std::size_t at = 0; at < count && at < kMostRestoredFilesNamed; ++at) {
            lines.push_back(not_restored[at]->path + ": " + NotRestoredReason(*not_restored[at]));
        }
        if (count > kMostRestoredFilesNamed) {
            lines.push_back("... y " + std::to_string(count - kMostRestoredFilesNamed) + " más.");
        }
    }
    // Independent of the block above: a list that broke off is reported even when no examined file
    // failed.
    if (!result.ended_early.ok()) {
        // An empty entry becomes a blank line between the two parts; it is left out when this part
        // stands alone.
        if (!lines.empty()) lines.emplace_back();
        lines.push_back(
            "La lista de archivos no se pudo leer entera: los archivos que siguen a los " +
            std::to_string(result.files.size()) + " examinados no se restauraron.");
    }
    std::string text;
    for (const std::string& line : lines) {
        // The break goes before each line but the first, so the text neither starts nor ends with
        // one. This relies on the first line not being empty, which holds for both parts.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace ui
