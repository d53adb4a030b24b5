// The notice after a restore: which results call for one, how each reason reads, and where
// the list of files stops.
#include "ui/restore_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

using platform::Status;
using restore::FileRestore;
using restore::RestoreOutcome;
using restore::RestoreResult;

// Builds one file's result in the order path, outcome, problem, name of the kept copy. The
// defaults mean no failure and no kept copy, so a case spells out only what its line in the notice
// depends on.
FileRestore File(const std::string& path, RestoreOutcome outcome, Status problem = {},
                 std::string kept_as = {}) {
    return {path, outcome, std::move(problem), std::move(kept_as)};
}

// Each case compares the whole text, so the order of the lines, singular or plural in the heading
// and the line breaks are fixed here too. The heading counts files that were not restored, not
// files examined: the third case passes two files, one of them restored, and expects "1 archivo".
TEST(RestoreNotice, SaysHowManyFilesWereNotRestoredAndWhyEach) {
    struct Case {
        const char* name;
        std::vector<FileRestore> files;
        std::string text;  // empty: no notice
    } const cases[] = {
        {"everything restored: no notice",
         {File("C:\\A.APP", RestoreOutcome::kRestored),
          File("C:\\B.APP", RestoreOutcome::kRestored, {}, ".\\BACKUPS\\140705-0930-B.APP")},
         ""},
        {"a file never copied has nothing to restore: no notice",
         {File("C:\\NUEVO.APP", RestoreOutcome::kNothingStored)},
         ""},
        {"a stored copy deleted by hand",
         {File("C:\\A.APP", RestoreOutcome::kRestored),
          File("C:\\B.APP", RestoreOutcome::kNoStoredCopy, Status::NotFound("gone"))},
         "1 archivo no se restauró y conserva lo que tenía:\n"
         "C:\\B.APP: su copia guardada ya no está en la carpeta de copias"},
        {"a file in use, a folder that is gone, a read-only file, a full disk",
         {File("C:\\A.APP", RestoreOutcome::kNotRestored, Status::InUse("cannot copy: in use")),
          File("C:\\GONE\\B.APP", RestoreOutcome::kNotRestored, Status::NotFound("cannot copy")),
          File("C:\\C.APP", RestoreOutcome::kNotRestored,
               Status::InvalidArgument("cannot copy X to C:\\C.APP: the target is read-only")),
          File("C:\\D.APP", RestoreOutcome::kNotRestored,
               Status::IoError("cannot copy X to C:\\D.APP: No space left on device"),
               ".\\BACKUPS\\140801-1702-D.APP")},
         "4 archivos no se restauraron y conservan lo que tenían:\n"
         "C:\\A.APP: está en uso por otro programa (se intentó varias veces; ciérrelo e intente "
         "de nuevo)\n"
         "C:\\GONE\\B.APP: su carpeta no existe\n"
         "C:\\C.APP: el sistema no permite escribirlo (es de solo lectura o su ruta es demasiado "
         "larga)\n"
         "C:\\D.APP: no se pudo escribir: el disco está lleno; su contenido actual quedó "
         "guardado además como .\\BACKUPS\\140801-1702-D.APP"},
        {"a state that could not be kept first",
         {File("C:\\A.APP", RestoreOutcome::kKept,
               Status::IoError("cannot copy C:\\A.APP to X: No space left on device"))},
         "1 archivo no se restauró y conserva lo que tenía:\n"
         "C:\\A.APP: su contenido actual no tiene copia y no se pudo guardar antes de restaurar: "
         "no se pudo escribir: el disco está lleno"},
        {"the system's English words of a failure are said in Spanish; others as they stand",
         {File("C:\\A.APP", RestoreOutcome::kNotRestored,
               Status::IoError("cannot copy X to C:\\A.APP: Operation not permitted")),
          File("C:\\B.APP", RestoreOutcome::kNotRestored, Status::IoError("Permission denied")),
          File("C:\\C.APP", RestoreOutcome::kNotRestored,
               Status::IoError("cannot copy X to C:\\C.APP: Read-only file system")),
          File("C:\\D.APP", RestoreOutcome::kNotRestored,
               Status::IoError("cannot copy: El dispositivo no está listo"))},
         "4 archivos no se restauraron y conservan lo que tenían:\n"
         "C:\\A.APP: no se pudo escribir: el sistema no lo permite\n"
         "C:\\B.APP: no se pudo escribir: no hay permiso para escribirlo\n"
         "C:\\C.APP: no se pudo escribir: el disco es de solo lectura\n"
         "C:\\D.APP: no se pudo escribir: El dispositivo no está listo"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ does not stop the loop, so the case's name has to travel with each failure to
        // tell which entry it belongs to.
        SCOPED_TRACE(c.name);
        // A fresh result leaves ended_early at its default, and so none of these texts ends with
        // the paragraph about a list that could not be read.
        RestoreResult result;
        result.files = c.files;
        EXPECT_EQ(RestoreNoticeText(result), c.text);
    }
}

// Runs once at the limit and once three past it. The names checked below fix the limit at 20, so a
// change of kMostRestoredFilesNamed needs F19 and F20 changed with it.
TEST(RestoreNotice, NamesTwentyFilesAndCountsTheRest) {
    for (const std::size_t count : {kMostRestoredFilesNamed, kMostRestoredFilesNamed + 3}) {
        SCOPED_TRACE(count);
        RestoreResult result;
        // Numbering starts at 0, so the twentieth file is F19 and the first one left out is F20.
        for (std::size_t i = 0; i < count; ++i) {
            result.files.push_back(File("C:\\F" + std::to_string(i) + ".APP",
                                        RestoreOutcome::kNoStoredCopy, Status::NotFound("gone")));
        }
        const std::string text = RestoreNoticeText(result);
        // rfind with position 0 can match only at the start, so 0 means the text begins with the
        // full total, 20 or 23, and not with the number of files named.
        EXPECT_EQ(text.rfind(std::to_string(count) + " archivos no se restauraron", 0), 0u);
        EXPECT_NE(text.find("C:\\F19.APP:"), std::string::npos);
        // With 20 files there is no F20 at all; this check has its force in the run with 23.
        EXPECT_EQ(text.find("C:\\F20.APP:"), std::string::npos);
        // One comparison serves both runs: with 20 files the ending must be absent, with 23 it
        // must be there, since 23 - 20 = 3.
        EXPECT_EQ(text.ends_with("\n... y 3 más."), count > kMostRestoredFilesNamed);
    }
}

// A list that broke off adds a paragraph after the usual lines, set apart by an empty line. The
// words of the error itself do not appear in the notice.
TEST(RestoreNotice, SaysWhenTheWatchedFilesCouldNotAllBeRead) {
    RestoreResult result;
    // One file restored and one not keep the two numbers apart: the heading counts the 1 that
    // failed, the last paragraph the 2 examined.
    result.files = {File("C:\\A.APP", RestoreOutcome::kRestored),
                    File("C:\\B.APP", RestoreOutcome::kNoStoredCopy, Status::NotFound("gone"))};
    result.ended_early = Status::IoError("disk I/O error");

    EXPECT_EQ(RestoreNoticeText(result),
              "1 archivo no se restauró y conserva lo que tenía:\n"
              "C:\\B.APP: su copia guardada ya no está en la carpeta de copias\n"
              "\n"
              "La lista de archivos no se pudo leer entera: los archivos que siguen a los 2 "
              "examinados no se restauraron.");
}

}  // namespace
}  // namespace ui
