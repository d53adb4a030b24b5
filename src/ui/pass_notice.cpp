/*
 * Words the outcome of a backup pass, or the refusal of an operation, as Spanish text for the
 * window. PassNotice builds one string from up to three parts: the reasons the pass stopped early,
 * then the two file lists. A blank line follows each part, and those left at the end are stripped
 * before the notice is returned. Lock refusals take their sentences from the same two functions
 * whether they come through a pass or through RefusalText, so both read alike.
 */
#include "ui/pass_notice.h"

#include <string>

namespace ui {
namespace {

const char* ReasonOf(backup::FileProblem problem) {
    switch (problem) {
        case backup::FileProblem::kNotCopied: return "no se pudo copiar";
        case backup::FileProblem::kChanged: return "cambió mientras se copiaba";
        case backup::FileProblem::kNotRecorded:
            return "se copió, pero no se pudo anotar en el historial";
        case backup::FileProblem::kNotDurable:
            return "el disco no confirmó que la copia está escrita";
    }
    // Reached only by a value that matches no case, so that a file's line still ends with a
    // reason.
    return "no se pudo copiar";
}

std::string StopOf(const backup::PassStop& stop) {
    switch (stop.kind) {
        case backup::PassStop::Kind::kRefused:
            return stop.lock_holder.empty() ? LockRefusalText(stop.path)
                                            : StoppedWaitText(stop.lock_holder);
        case backup::PassStop::Kind::kRowsUnreadable:
            return "No se pudieron leer los archivos vigilados después de la fila " +
                   std::to_string(stop.rows_examined) + ", así que no se examinaron.";
    }
    // A kind that matches no case adds only an empty line to the notice.
    return {};
}

// "<count> <heading>:" then one line per file, "<path>: <reason>".
void AddPart(std::string& text, const std::vector<backup::FileNotice>& files,
             const std::string& one, const std::string& several) {
    // An empty list adds no heading and no blank line, so PassNotice can call this for both lists
    // unconditionally.
    if (files.empty()) return;
    const std::size_t count = files.size();
    // `one` already contains its "1", while `several` starts with a space because the count goes
    // in front: 3 files give "3 archivos ...".
    text += count == 1 ? one : std::to_string(count) + several;
    text += '\n';
    for (std::size_t at = 0; at < count && at < kMostFilesNamed; ++at) {
        text += files[at].path + ": " + ReasonOf(files[at].problem) + "\n";
    }
    // With 23 files, 20 are named and the last line reads "... y 3 más."
    if (count > kMostFilesNamed) {
        text += "... y " + std::to_string(count - kMostFilesNamed) + " más.\n";
    }
    text += '\n';
}

}  // namespace

std::string LockRefusalText(const std::string& lock_path) {
    return "No se pudo abrir para escribir el archivo de bloqueo de la carpeta de respaldo (" +
           lock_path +
           "), así que no se podía impedir que otra operación de arcavex la usara a la vez: no "
           "se hizo nada.";
}

std::string StoppedWaitText(const std::string& holder) {
    // An empty holder drops the parentheses along with the space before them.
    return "No se hizo nada: otro programa estaba usando la carpeta de respaldo" +
           (holder.empty() ? std::string() : " (" + holder + ")") +
           " y se dejó de esperar a que terminara.";
}

std::string RefusalText(const platform::Status& refusal, const std::string& holder) {
    // Every kind other than kBusy is worded as a lock file that could not be opened; `holder` is
    // then ignored and the path comes from the status.
    return refusal.kind() == platform::StatusKind::kBusy ? StoppedWaitText(holder)
                                                         : LockRefusalText(refusal.path());
}

std::optional<Notice> PassNotice(const backup::PassResult& result) {
    if (result.AllStored()) return std::nullopt;
    std::string text;
    if (!result.unfinished.empty()) {
        text += "La copia no examinó todos los archivos:\n";
        for (const backup::PassStop& stop : result.unfinished) text += StopOf(stop) + "\n";
        text += '\n';
    }
    AddPart(text, result.not_stored,
            "1 archivo no se guardó; la próxima copia lo intentará de nuevo:",
            " archivos no se guardaron; la próxima copia los intentará de nuevo:");
    AddPart(text, result.not_durable,
            "1 archivo se guardó sin que el disco confirmara que está escrito:",
            " archivos se guardaron sin que el disco confirmara que están escritos:");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return Notice{NoticeKind::kPassIncomplete, "Copia incompleta", text};
}

}  // namespace ui
