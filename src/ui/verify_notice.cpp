/*
 * Turns the result of a check of the stored versions into the one notice the window shows. A check
 * that ended before it looked at a row or found a problem becomes a "not run" notice with the
 * reason. Otherwise the text grows in a fixed order: the summary, the problems up to a limit, a
 * word on an early end, and last the hashes recorded for the first time.
 */
#include "ui/verify_notice.h"

#include "ui/pass_notice.h"

namespace ui {
namespace {

// The return after the switch serves a value outside the listed kinds, so the notice always has a
// text for it.
const char* WhatIsWrong(backup::VersionProblemKind kind) {
    switch (kind) {
        case backup::VersionProblemKind::kMissing: return "Falta la versión";
        case backup::VersionProblemKind::kNotAFile: return "No es un archivo";
        case backup::VersionProblemKind::kWrongSize: return "Tamaño distinto del registrado";
        case backup::VersionProblemKind::kWrongContent: return "Contenido dañado";
        case backup::VersionProblemKind::kUnreadable: return "No se puede leer";
        case backup::VersionProblemKind::kWithoutRow: return "Versión sin fila en el historial";
    }
    return "Problema";
}

std::string Versions(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " versión comprobada" : " versiones comprobadas");
}

}  // namespace

Notice VerifyNotice(const backup::VerifyResult& result, const std::string& holder) {
    // The lock refused the whole check: nothing was looked at.
    if (!result.unfinished.ok() && result.rows_checked == 0 && result.problems.empty()) {
        return {NoticeKind::kNotRun, kNotRunTitle, RefusalText(result.unfinished, holder)};
    }
    std::string text;
    if (result.AllGood()) {
        text = "Todas las copias están bien: " + Versions(result.rows_checked) + ".";
    } else {
        const std::size_t found = result.problems.size();
        // Two problems among ten rows read "2 problemas en 10 versiones comprobadas:"; each number
        // picks its own singular or plural.
        text = std::to_string(found) + (found == 1 ? " problema" : " problemas") + " en " +
               Versions(result.rows_checked) + ":";
        std::size_t named = 0;
        for (const backup::VersionProblem& problem : result.problems) {
            if (named == static_cast<std::size_t>(kMostFilesNamed)) break;
            text += "\n" + std::string(WhatIsWrong(problem.kind)) + ": " + problem.version;
            // The path is left out when the problem has none, rather than shown as empty brackets.
            if (!problem.source_path.empty()) text += " (de " + problem.source_path + ")";
            ++named;
        }
        if (found > named) text += "\n... y " + std::to_string(found - named) + " más.";
        // Tells the user that the problems above may not be all of them.
        if (!result.unfinished.ok()) {
            text += "\nLa verificación no terminó: " + result.unfinished.ToString();
        }
    }
    // Added to a good result as well as a bad one; zero adds no line.
    if (result.hashes_recorded == 1) {
        text += "\n1 versión guardada antes recibió su huella por primera vez.";
    } else if (result.hashes_recorded > 1) {
        text += "\n" + std::to_string(result.hashes_recorded) +
                " versiones guardadas antes recibieron su huella por primera vez.";
    }
    return {NoticeKind::kVerifyResult, kVerifyNoticeTitle, text};
}

}  // namespace ui
