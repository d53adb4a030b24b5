// The backup passes over real files: the change test, "Copia TODO", paths the pass skips, paths
// with blanks, punctuation and non-ASCII letters, a copy failing in the middle of a pass, and
// where the interactive and the unattended pass differ.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup.h"
#include "backup/version_name.h"
#include "support/fault_injecting_file_system.h"
#include "support/test_files.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::LastCopy;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WatchedRow;
using testing_support::WorkingCatalogueTest;

// 4294967296, the first size that no longer fits the catalogue's 32-bit size field.
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

// Sets a file's modification time after its size was changed behind the fixture's back.
void SetModified(const std::filesystem::path& file, platform::LocalStamp modified) {
    // Throws instead of using an assertion, because an assertion in a helper would only leave the
    // helper and let the test go on with a wrong time.
    if (!testing_support::SetModifiedSeconds(file, platform::UnixSecondsFromLocalStamp(modified))) {
        throw std::runtime_error("cannot set the time of " + testing_support::Utf8Of(file));
    }
}

// Sets up files, rows and older versions for whole passes; the parameterized fixtures further down
// build on it.
class BackupPassTest : public WorkingCatalogueTest {
protected:
    // `count` versions of `source_path` older than any the tests make, each a file in the
    // backup folder with its history row; returns their names.
    std::vector<std::string> AddOlderVersions(const std::string& source_path, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // The day rises with i, from 1 January 2013, so the versions of a file get names of
            // their own and are returned oldest first. The tests' own files date from 2014 and are
            // therefore newer.
            const auto modified = Local(2013, 1, 1 + i, 8, 0, 0);
            const std::string name =
                BuildVersionName(kBackupFolder, source_path, modified.date, modified.time);
            // substr(10) cuts off ".\BACKUPS\", which is 10 characters long, and leaves the bare
            // file name. The same cut is used wherever a version name becomes a real path.
            folder().WriteFile("backups/" + name.substr(10), "old", modified);
            // 3 is the length of "old"; row and file have to agree, as they do after a real copy.
            AddHistoryRow({source_path, name, 3, modified.date, Stored(modified)});
            names.push_back(name);
        }
        return names;
    }

    int HistoryRowsOf(const std::string& source_path) {
        int rows = 0;
        // Compares the path exactly, so callers must pass it in the form history rows hold, which
        // for a watched path with leading blanks is not the text in ARCHIVOS.
        for (const HistoryRow& row : History()) rows += row.archivo == source_path ? 1 : 0;
        return rows;
    }
};

// Each case is one watched file whose row holds `last_copy`; a single pass runs over all of them,
// and then each is checked on its own.
TEST_F(BackupPassTest, CopiesWhatChangedSinceItsLastCopy) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    const auto midnight = Local(2014, 7, 5, 0, 0, 0);
    struct Case {
        const char* name;
        const char* file;
        // The real length on disk, wider than the 32 bits of the row it is compared with.
        std::uint64_t size;
        platform::LocalStamp modified;
        WatchedRow last_copy;
        bool copied;
    } const cases[] = {
        {"same size, date and time", "SAME.APP", 3, at, LastCopy(3, at), false},
        {"other size", "SIZE.APP", 3, at, LastCopy(4, at), true},
        {"other date", "DATE.APP", 3, at, LastCopy(3, Local(2014, 7, 4, 9, 30, 47)), true},
        {"one second later", "SECOND.APP", 3, at, LastCopy(3, Local(2014, 7, 5, 9, 30, 46)), true},
        {"just added: all zero", "NEW.APP", 3, at, {}, true},
        {"midnight lists as no time", "MIDNIGHT.APP", 3, midnight, LastCopy(3, midnight), false},
        {"size past 4 GiB compares its low 32 bits", "BIG.APP", k4GiB + 3, at, LastCopy(3, at),
         false},
        {"exactly 4 GiB lists as size 0", "FOUR.APP", k4GiB, at, LastCopy(0, at), false},
    };
    for (const Case& c : cases) {
        const std::string relative = std::string("proy/") + c.file;
        // Every file starts as the 3 bytes of "abc", and only the cases with another size are
        // stretched afterwards.
        folder().WriteFile(relative, "abc", c.modified);
        if (c.size != 3) {
            std::filesystem::resize_file(folder().path() / relative, c.size);  // sparse
            // Resizing sets the modification time to now, which would make the file count as
            // changed; the case's own time has to be put back after it.
            SetModified(folder().path() / relative, c.modified);
        }
        Watch(CataloguePath(relative), c.last_copy);
    }
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    const std::vector<WatchedRow> watched = Watched();
    // The rows come back in the order they were added, so watched[i] belongs to cases[i]; the
    // count is checked first because the loop indexes both.
    ASSERT_EQ(watched.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = CataloguePath(std::string("proy/") + c.file);
        const std::string version =
            BuildVersionName(kBackupFolder, path, c.modified.date, c.modified.time);
        EXPECT_EQ(folder().Exists("backups/" + version.substr(10)), c.copied);
        EXPECT_EQ(HistoryRowsOf(path), c.copied ? 1 : 0);
        // The size can be a fixed 3 because each case expected to be copied keeps the 3 bytes. For
        // the others the row must be as it was: BIG.APP has 4 GiB + 3 bytes, its low 32 bits are
        // 3, and that equals the last copy.
        const WatchedRow expected =
            c.copied ? WatchedRow{path, 3, c.modified.date, Stored(c.modified)}
                     : WatchedRow{path, c.last_copy.size, c.last_copy.date, c.last_copy.time};
        EXPECT_EQ(watched[i], expected);
    }
}

TEST_F(BackupPassTest, NothingChangedMeansNoCopyAndNoPruning) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile("proy/a.app", "abc", at);
    const std::string path = CataloguePath("proy/A.APP");
    // The row matches the file in size, date and time, so the pass has nothing to copy.
    Watch(path, LastCopy(3, at));
    AddOlderVersions(path, 3);
    // The limit of 1 is below the 3 versions present, so pruning would delete files if it ran for
    // an unchanged file.
    OpenAsMainWindow(1);
    const std::string folder_before = BackupFolder();
    const std::vector<HistoryRow> history_before = History();
    // No fault is set: it serves only to count the calls the pass makes.
    testing_support::FaultInjectingFileSystem counting;

    RunBackupPass(catalogue(), counting, false);

    EXPECT_EQ(counting.Calls(testing_support::FileOperation::kCopy), 0);
    EXPECT_EQ(counting.Calls(testing_support::FileOperation::kDelete), 0);
    EXPECT_EQ(BackupFolder(), folder_before);
    EXPECT_EQ(History(), history_before);
}

// A file's or folder's modification time to the nanosecond, as the system keeps it.
std::pair<std::int64_t, long> ModifiedAt(const std::filesystem::path& path) {
    // Both values are filled in through out-parameters; a failed read throws, since zeros could
    // pass for a real time.
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (!testing_support::ModifiedSeconds(path, seconds, &nanoseconds)) {
        throw std::runtime_error("cannot read the time of " + testing_support::Utf8Of(path));
    }
    return {seconds, nanoseconds};
}

// Every name below `top` with its kind, size and modification time (the folders' own times
// too), one line each.
std::string EverythingBelow(const std::filesystem::path& top) {
    // The iterator gives entries in no fixed order, so the lines are sorted to make two listings
    // comparable. `top` itself gets no line, but whatever is added or removed directly below it
    // does.
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        const auto [seconds, nanoseconds] = ModifiedAt(entry.path());
        // Nanoseconds are written without leading zeros: the text is meant for comparing with
        // another listing, not for reading as a decimal number.
        lines.push_back(testing_support::Utf8Of(entry.path().lexically_relative(top)) +
                        (entry.is_directory() ? "/" : " " + std::to_string(entry.file_size())) +
                        " " + std::to_string(seconds) + "." + std::to_string(nanoseconds));
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// Moves the modification time of every folder below `top` and of every file in `backups` an
// hour back, so that any write after it shows (the system's clock for file times moves in
// steps of milliseconds); the watched files keep theirs, which are their state.
void TurnBackTimesBelow(const std::filesystem::path& top) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        // Picks every folder at any depth, and files only when the folder directly above them is
        // named "backups", spelled exactly so.
        if (entry.is_directory() || entry.path().parent_path().filename() == "backups") {
            const auto [seconds, nanoseconds] = ModifiedAt(entry.path());
            // 3600 seconds back; the nanoseconds are kept as they were.
            if (!testing_support::SetModifiedSeconds(entry.path(), seconds - 3600, nanoseconds)) {
                throw std::runtime_error("cannot set the time of " +
                                         testing_support::Utf8Of(entry.path()));
            }
        }
    }
}

TEST_F(BackupPassTest, AnUnattendedPassThatFindsNothingChangedWritesNothingAnywhere) {
    folder().WriteFile("proy/a.app", "abc", Local(2014, 7, 5, 9, 30, 47));
    folder().WriteFile("proy/b.dct", "defg", Local(2014, 7, 6, 10, 0, 0));
    Watch(CataloguePath("proy/A.APP"));
    Watch(CataloguePath("proy/B.DCT"));
    // The first pass does all the writing there is to do: it stores both files and brings their
    // rows up to date, so the second has no reason left to write.
    ASSERT_TRUE(RunUnattendedBackup(catalogue(), files()).AllStored());
    ASSERT_EQ(History().size(), 2u);
    // Has to come after the first pass and before the listing. A file made and removed again
    // leaves the names as they were, but it renews the time of its folder, and after this step
    // such a change stands out by an hour.
    TurnBackTimesBelow(folder().path());
    const std::string before = EverythingBelow(folder().path());

    EXPECT_TRUE(RunUnattendedBackup(catalogue(), files()).AllStored());

    EXPECT_EQ(EverythingBelow(folder().path()), before);
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(BackupPassTest, CopyAllCopiesUnchangedFilesAgainOntoTheirLastVersionAndPrunes) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile("proy/a.app", "bytes of a", at);
    folder().WriteFile("proy/b.app", "bytes of b", at);
    const std::string a = CataloguePath("proy/A.APP");
    const std::string b = CataloguePath("proy/B.APP");
    Watch(a);
    Watch(b);
    const std::vector<std::string> older_b = AddOlderVersions(b, 2);
    // A limit of 20 lets the first pass keep B's two older versions, so that there is something to
    // prune in the second.
    OpenAsMainWindow(20);
    RunBackupPass(catalogue(), files(), false);
    // A version damaged by hand shows whether the second pass really copied again.
    folder().WriteFile("backups/140705-0930-A.APP", "damaged", at);
    // Taken after the first pass: copying the same state again must leave these rows equal.
    const std::vector<WatchedRow> watched_before = Watched();
    // Lowered between the passes; B now has three versions, and only the newest may stay.
    StoreLimit(1);

    RunBackupPass(catalogue(), files(), true);

    EXPECT_EQ(folder().ReadFile("backups/140705-0930-A.APP"), "bytes of a");
    // No ~2 names: an unchanged state goes back onto the version it already has. The 10 bytes also
    // show that the 7 of "damaged" are gone.
    EXPECT_EQ(BackupFolder(), "140705-0930-A.APP (10)\n140705-0930-B.APP (10)\n");
    // One row per file: the second copy adds none, and the rows of B's older versions went with
    // their files.
    EXPECT_EQ(History(), (std::vector<HistoryRow>{
                             {a, ".\\BACKUPS\\140705-0930-A.APP", 10, at.date, Stored(at)},
                             {b, ".\\BACKUPS\\140705-0930-B.APP", 10, at.date, Stored(at)},
                         }));
    EXPECT_EQ(Watched(), watched_before);
}

TEST_F(BackupPassTest, SkipsWhatIsNotAPlainVisibleFileAndGoesOn) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile("proy/.hidden.app", "hidden", at);
    folder().MakeFolder("proy/folder.app");
    ASSERT_TRUE(testing_support::MakeSystemFile(folder().path() / "proy/system.app"));
    // This file does exist in the working folder, so its case is skipped for having no folder in
    // its path and not for being missing.
    folder().WriteFile("ventas.app", "no folder in its path", at);
    folder().WriteFile("proy/target.app", "through a link", at);
#ifdef _WIN32
    // Making a symbolic link takes a privilege on Windows that tests do not have: a plain file.
    folder().WriteFile("proy/link.app", "through a link", at);
#else
    std::filesystem::create_symlink(folder().path() / "proy/folder.app",
                                    folder().path() / "proy/linked-folder.app");
    // The version is named after the link, LINK.APP, while its bytes come from target.app.
    std::filesystem::create_symlink(folder().path() / "proy/target.app",
                                    folder().path() / "proy/link.app");
#endif
    struct Case {
        const char* name;
        std::string archivo;
        const char* version;  // nullptr: skipped
    } const cases[] = {
        {"missing", CataloguePath("proy/MISSING.APP"), nullptr},
        {"a folder", CataloguePath("proy/FOLDER.APP"), nullptr},
        {"hidden", CataloguePath("proy/.HIDDEN.APP"), nullptr},
        {"a system file (a pipe on POSIX)", CataloguePath("proy/SYSTEM.APP"), nullptr},
#ifndef _WIN32
        {"a link to a folder", CataloguePath("proy/LINKED-FOLDER.APP"), nullptr},
#endif
        {"no base name", "VENTAS.APP", nullptr},
        {"empty path", "", nullptr},
        {"a link to a file is followed (a plain file on Windows)", CataloguePath("proy/LINK.APP"),
         "140705-0930-LINK.APP"},
    };
    // The last copy of 1 byte in 2001 matches none of the files, so no case can be skipped merely
    // because it looks unchanged.
    for (const Case& c : cases) Watch(c.archivo, LastCopy(1, Local(2001, 1, 1, 1, 1, 1)));
    const std::vector<WatchedRow> before = Watched();
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    // 14 is the length of "through a link", the contents and not the link's own size.
    EXPECT_EQ(BackupFolder(), "140705-0930-LINK.APP (14)\n");
    const std::vector<WatchedRow> after = Watched();
    ASSERT_EQ(after.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // History rows hold the path as SourcePath gives it, so the catalogue's text is put into
        // that form before counting.
        EXPECT_EQ(HistoryRowsOf(platform::SourcePath(cases[i].archivo)), cases[i].version ? 1 : 0);
        if (!cases[i].version) {
            // A skipped file keeps its whole row, the 2001 date included.
            EXPECT_EQ(after[i], before[i]);
        }
    }
    // Skipping is silent: nothing is shown to the user for any of these paths.
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(BackupPassTest, HandlesBlanksPunctuationAndLettersBeyondAscii) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    struct Case {
        const char* name;
        // Also used as the file's contents, so that a version with the wrong file's bytes would be
        // noticed.
        const char* real_name;  // below proy/
        std::string archivo;    // as the catalogue holds it
        const char* version;    // in the backup folder
    } const cases[] = {
        {"blanks inside", "mi archivo.app", CataloguePath("proy/mi archivo.app"),
         "140705-0930-MI ARCHIVO.APP"},
        {"commas", "a,b.app", CataloguePath("proy/a,b.app"), "140705-0930-A,B.APP"},
#ifndef _WIN32  // no Windows name holds a double quote
        {"double quotes", "say \"hi\".app", CataloguePath("proy/say \"hi\".app"),
         "140705-0930-SAY \"HI\".APP"},
#endif
        {"apostrophe", "it's.app", CataloguePath("proy/it's.app"), "140705-0930-IT'S.APP"},
        {"Latin-1 letters in lower case", "año ñandú.app", CataloguePath("proy/año ñandú.app"),
         "140705-0930-AÑO ÑANDÚ.APP"},
        {"leading blanks in the catalogue", "lead.app", "   " + CataloguePath("proy/lead.app"),
         "140705-0930-LEAD.APP"},
        {"catalogue path in lower case", "lower.app",
         testing_support::Utf8Of(folder().path() / "proy/lower.app"), "140705-0930-LOWER.APP"},
    };
    for (const Case& c : cases) {
        // The disk has the name as typed, while most of the catalogue paths are upper-cased; ñ and
        // ú have to match Ñ and Ú just as a matches A.
        folder().WriteFile(std::string("proy/") + c.real_name, c.real_name, at);
        Watch(c.archivo);
    }
    OpenAsMainWindow(20);

    RunBackupPass(catalogue(), files(), false);

    const std::vector<HistoryRow> history = History();
    const std::vector<WatchedRow> watched = Watched();
    // One row per case, in the order watched, which lets history[i] and watched[i] be checked
    // against cases[i].
    ASSERT_EQ(history.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Counts bytes, not letters: "año ñandú.app" has 13 characters but takes 16 bytes in
        // UTF-8, and the file has the same 16.
        const auto size = static_cast<std::uint32_t>(std::string_view(c.real_name).size());
        EXPECT_EQ(folder().ReadFile(std::string("backups/") + c.version), c.real_name);
        EXPECT_EQ(history[i],
                  (HistoryRow{platform::SourcePath(c.archivo),
                              std::string(".\\BACKUPS\\") + c.version, size, at.date, Stored(at)}));
        // The watched row keeps the path as it was entered, leading blanks and lower case
        // included; only the history row gets the SourcePath form.
        EXPECT_EQ(watched[i], (WatchedRow{c.archivo, size, at.date, Stored(at)}));
    }
}

// A copy that fails halfway through a pass: the files before and after it are stored, it
// leaves nothing behind, and only the unattended pass goes on to prune its versions.
struct MidPassFailure {
    const char* name;
    bool unattended;
    int rows_of_failed_file;  // it had 3 versions, one beyond the limit of 2
};
// GoogleTest finds this by its name and prints a failing parameter with it; without it the struct
// would appear as raw bytes.
void PrintTo(const MidPassFailure& c, std::ostream* out) { *out << c.name; }

// A watched file another program holds for a moment is copied at a later try; one it keeps is
// named "in use by another program", left as it was for the next pass, and the others go on.
TEST_F(BackupPassTest, AFileInUseIsTriedAgainThenLeftForTheNextPass) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    struct Case {
        const char* name;
        // With one failure fewer than kInUseAttempts the last try succeeds; with as many failures
        // as attempts, none is left.
        int in_use_tries;  // of A's copy
        bool stored;
    } const cases[] = {
        {"in use at the first three tries", platform::kInUseAttempts - 1, true},
        {"in use at every try", platform::kInUseAttempts, false},
    };
    OpenAsMainWindow(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has files of its own, a1 and b1, then a2 and b2. The first pair is unchanged
        // by the second round and so makes no copy calls that would upset the numbering of the
        // faults.
        const std::string relative = std::string("proy/") + (c.stored ? "a1" : "a2") + ".app";
        const std::string a = CataloguePath(relative);
        // "proy/a" is 6 characters long, so substr(6) leaves "1.app" and B becomes proy/b1.app.
        const std::string b = CataloguePath("proy/b" + relative.substr(6));
        folder().WriteFile(relative, "held", at);
        folder().WriteFile("proy/b" + relative.substr(6), "free", at);
        Watch(a);
        Watch(b);
        testing_support::FaultInjectingFileSystem faults;
        // Calls are numbered from 1, and each try is a call of its own. A is watched before B, so
        // the first calls of the pass are A's tries.
        for (int i = 1; i <= c.in_use_tries; ++i) {
            faults.FailCallInUse(testing_support::FileOperation::kCopy, i);
        }

        const PassResult result = RunBackupPass(catalogue(), faults, false);

        EXPECT_EQ(HistoryRowsOf(a), c.stored ? 1 : 0);
        EXPECT_EQ(HistoryRowsOf(b), 1);
        if (c.stored) {
            // A copy that succeeds at a later try counts as stored, and the result does not
            // mention the earlier ones.
            EXPECT_TRUE(result.AllStored());
            continue;
        }
        ASSERT_EQ(result.not_stored.size(), 1u);
        EXPECT_EQ(result.not_stored[0].path, a);
        EXPECT_NE(result.not_stored[0].reason.find("in use by another program"), std::string::npos)
            << result.not_stored[0].reason;
        // B was added last, so it is the last row, and A is the one before it. 4 is the length of
        // "free".
        EXPECT_EQ(Watched().back().size, 4u);  // B, stored
        // All zero, as when it was added: the file still differs from its last copy, which is what
        // makes the next pass take it up.
        EXPECT_EQ(Watched()[Watched().size() - 2], (WatchedRow{a, 0, 0, 0}));

        // Let go of: the next pass stores it.
        EXPECT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());
        // One row only: the failed tries of the pass before left none behind.
        EXPECT_EQ(HistoryRowsOf(a), 1);
    }
}

// Windows: a watched file another program holds open without sharing. POSIX has no such open.
TEST_F(BackupPassTest, AWatchedFileAnotherProgramHoldsIsNamedInUseAndLeftForTheNextPass) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    const std::string a = CataloguePath("proy/A.APP");
    folder().WriteFile("proy/A.APP", "held", at);
    Watch(a);
    OpenAsMainWindow(20);
    // Declared outside the block so that the result can be examined after the other program's hold
    // has ended.
    PassResult result;
    {
        // Holds the file until the closing brace. The later pass succeeds only because this object
        // is gone by then.
        const testing_support::UnsharedOpen other_program(folder().path() / "proy/A.APP");
        // Also returns from the test, so nothing below runs on a system where the file cannot be
        // held.
        if (!other_program.held()) GTEST_SKIP() << "this system has no unshared open";
        result = RunBackupPass(catalogue(), files(), false);
    }

    ASSERT_EQ(result.not_stored.size(), 1u);
    EXPECT_EQ(result.not_stored[0].path, a);
    EXPECT_NE(result.not_stored[0].reason.find("in use by another program"), std::string::npos)
        << result.not_stored[0].reason;
    EXPECT_EQ(Watched(), (std::vector<WatchedRow>{{a, 0, 0, 0}}));
    EXPECT_EQ(BackupFolder(), "");

    EXPECT_TRUE(RunBackupPass(catalogue(), files(), false).AllStored());
    EXPECT_EQ(BackupFolder(), "140705-0930-A.APP (4)\n");
}

// Adds the parameter to BackupPassTest, so AddOlderVersions and the other helpers can be used here
// too.
class CopyFailingMidPass : public BackupPassTest,
                           public ::testing::WithParamInterface<MidPassFailure> {};

TEST_P(CopyFailingMidPass, SparesTheOtherFilesAndLeavesNothingTorn) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile("proy/a.app", "first file", at);
    folder().WriteFile("proy/b.app", "the second file, torn after two bytes", at);
    folder().WriteFile("proy/c.app", "third file", at);
    const std::string a = CataloguePath("proy/A.APP");
    const std::string b = CataloguePath("proy/B.APP");
    const std::string c = CataloguePath("proy/C.APP");
    // The order matters: it makes B's copy the second call of the pass, the one the fault is set
    // for.
    for (const std::string& path : {a, b, c}) Watch(path);
    const std::vector<std::string> older_b = AddOlderVersions(b, 3);
    const std::vector<WatchedRow> watched_before = Watched();
    testing_support::FaultInjectingFileSystem faults;
    // The second copy stops after 2 bytes, so part of B has been written when it fails.
    faults.FailCopyPartway(2, 2);

    if (GetParam().unattended) {
        // The main window's tables are not held open here: the limit is written on its own, and
        // the unattended pass opens what it needs.
        StoreLimit(2);
        RunUnattendedBackup(catalogue(), faults);
    } else {
        OpenAsMainWindow(2);
        RunBackupPass(catalogue(), faults, false);
    }

    // One call for each file: B's torn copy is not repeated, and C still gets its turn.
    EXPECT_EQ(faults.Calls(testing_support::FileOperation::kCopy), 3);
    std::string expected_folder;  // sorted: the older versions first
    // The names are oldest first, so counting back from the end keeps the newest. With 3 rows all
    // of B's versions stay; with 2 the one of 1 January 2013 is gone.
    const auto kept_b = older_b.end() - GetParam().rows_of_failed_file;
    for (auto name = kept_b; name != older_b.end(); ++name) {
        expected_folder += name->substr(10) + " (3)\n";
    }
    expected_folder += "140705-0930-A.APP (10)\n140705-0930-C.APP (10)\n";
    // Also shows that no temporary is left, since the listing includes names that start with a
    // dot.
    EXPECT_EQ(BackupFolder(), expected_folder);
    std::vector<std::string> expected_destinos(kept_b, older_b.end());
    expected_destinos.push_back(".\\BACKUPS\\140705-0930-A.APP");
    expected_destinos.push_back(".\\BACKUPS\\140705-0930-C.APP");
    // In stored order: B's older rows were added before the pass, so they come ahead of the two
    // new ones.
    EXPECT_EQ(HistoryDestinos(), expected_destinos);
    const std::vector<WatchedRow> watched = Watched();
    ASSERT_EQ(watched.size(), 3u);
    EXPECT_EQ(watched[0], (WatchedRow{a, 10, at.date, Stored(at)}));
    // B's row is as before the pass, so the file still counts as changed.
    EXPECT_EQ(watched[1], watched_before[1]);
    EXPECT_EQ(watched[2], (WatchedRow{c, 10, at.date, Stored(at)}));
}

// The last argument turns each name into part of the test's name, so the names must be unique and
// contain no blanks.
INSTANTIATE_TEST_SUITE_P(
    BothPasses, CopyFailingMidPass,
    ::testing::Values(MidPassFailure{"interactive_pass_does_not_prune_it", false, 3},
                      MidPassFailure{"unattended_pass_prunes_it_all_the_same", true, 2}),
    [](const ::testing::TestParamInfo<MidPassFailure>& param) { return param.param.name; });

// Which limit each operation prunes to, from what the settings row holds.
enum class Operation { kUnattendedPass, kInteractivePass, kPruneAll };

struct LimitCase {
    const char* name;
    Operation operation;
    // Wider than the one-byte limit StoreLimit takes, so that values such as 300 or 2^32 + 1 can
    // be put into the row.
    std::optional<std::int64_t> stored;  // nullopt: config has no row
    int versions_kept;
    // Equal to `stored` wherever a row existed: the limit is forced into range for use and the row
    // is left alone. Only the case without a row expects a new value, 20.
    std::int64_t stored_after;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

// The settings row's TOPE as another program would read or write it, whatever its size.
class RawConfig {
public:
    // The path is relative, so the working folder must be the current one. SQLite creates a
    // missing file on open, so the catalogue has to have made its table first.
    RawConfig() { EXPECT_EQ(sqlite3_open("backups/config.tps", &db_), SQLITE_OK); }
    ~RawConfig() { sqlite3_close(db_); }
    // The object owns the connection; a copy would close it a second time.
    RawConfig(const RawConfig&) = delete;
    RawConfig& operator=(const RawConfig&) = delete;
    void Store(std::int64_t tope) {
        // Changes whatever row there is and also reports success when there is none, so the row
        // has to be added beforehand.
        const std::string sql = "UPDATE config SET TOPE = " + std::to_string(tope);
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    std::int64_t Stored() {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT TOPE FROM config", -1, &statement, nullptr),
                  SQLITE_OK);
        // -1 stands for "no row" and is also a value one case stores; the record count checked in
        // the test tells the two apart.
        const std::int64_t tope =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        // Must come before the destructor: sqlite3_close refuses to close a connection that still
        // has an open statement.
        sqlite3_finalize(statement);
        return tope;
    }

private:
    sqlite3* db_ = nullptr;
};

class VersionLimit : public BackupPassTest, public ::testing::WithParamInterface<LimitCase> {
protected:
    // The settings row holds `tope`, and the window (when it is open) has loaded it.
    void StoreLimitAsStored(std::int64_t tope) {
        // Adds the settings row through the catalogue first, since the raw update can only change
        // a row that exists.
        StoreLimit(catalogue::kDefaultLimit);
        // The temporary object closes its connection at the end of this statement, before the
        // catalogue reads the row again.
        RawConfig().Store(tope);
        catalogue::Config& config = catalogue().config();
        // No window holds config open, so there is no buffer to refresh; the unattended pass reads
        // the row itself.
        if (config.use_count() == 0) return;
        // Without reading again, the buffer would still hold the default limit that StoreLimit
        // left in it.
        ASSERT_TRUE(config.Set().ok());
        ASSERT_TRUE(config.Next().ok());
    }
};

TEST_P(VersionLimit, IsForcedIntoOneToFiftyAndNeverRewritten) {
    const LimitCase& c = GetParam();
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile("proy/a.app", "changed", at);
    const std::string a = CataloguePath("proy/A.APP");
    Watch(a);
    AddOlderVersions(a, 51);  // with the new version, 52: more than any limit keeps

    // The interactive pass and the pruning run with the window's tables open, and this comes
    // before storing the limit so that the value is loaded into them.
    if (c.operation != Operation::kUnattendedPass) HoldOpenAsMainWindow();
    if (c.stored) StoreLimitAsStored(*c.stored);
    switch (c.operation) {
        case Operation::kUnattendedPass: RunUnattendedBackup(catalogue(), files()); break;
        case Operation::kInteractivePass: RunBackupPass(catalogue(), files(), false); break;
        // Makes no copy, so it starts from the 51 older versions; that is still one more than the
        // highest limit keeps.
        case Operation::kPruneAll: PruneAllVersions(catalogue(), files()); break;
    }

    // For example, a stored 200 is used as 50 and leaves 50 of the 52 versions; a stored 0 is used
    // as 1 and leaves only the newest.
    EXPECT_EQ(HistoryRowsOf(a), c.versions_kept);
    const catalogue::OpenSet tables{&catalogue().config()};
    // Exactly one row in every case: the pass adds one where there was none and never a second.
    EXPECT_EQ(catalogue().config().Records(), 1);
    // Read through SQLite directly, so the full stored number is seen and not a value narrowed to
    // the catalogue's field.
    EXPECT_EQ(RawConfig().Stored(), c.stored_after);
}

// 2147483648, one more than a signed 32-bit integer can hold.
constexpr std::int64_t k2To31 = std::int64_t{1} << 31;
// 4294967296, whose low 32 bits are all zero; adding a small number yields a value that looks
// small once it is cut to 32 bits.
constexpr std::int64_t k2To32 = std::int64_t{1} << 32;

// The large values show that the range is applied to the whole stored number. Cut to 32 bits, 2^32
// + 1 would be 1 and keep one version instead of 50, and -2^32 + 7 would be 7 instead of 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, VersionLimit,
    ::testing::Values(
        LimitCase{"unattended_without_a_settings_row_adds_one_with_20", Operation::kUnattendedPass,
                  std::nullopt, 20, 20},
        LimitCase{"unattended_uses_1_for_0", Operation::kUnattendedPass, 0, 1, 0},
        LimitCase{"unattended_uses_50_for_200", Operation::kUnattendedPass, 200, 50, 200},
        LimitCase{"unattended_uses_a_limit_in_range_as_stored", Operation::kUnattendedPass, 7, 7,
                  7},
        LimitCase{"unattended_uses_50_for_300_whose_low_byte_is_44", Operation::kUnattendedPass,
                  300, 50, 300},
        LimitCase{"unattended_uses_50_for_2_to_the_31", Operation::kUnattendedPass, k2To31, 50,
                  k2To31},
        LimitCase{"unattended_uses_50_for_2_to_the_32_plus_1", Operation::kUnattendedPass,
                  k2To32 + 1, 50, k2To32 + 1},
        LimitCase{"unattended_uses_50_for_5e9", Operation::kUnattendedPass, 5'000'000'000, 50,
                  5'000'000'000},
        LimitCase{"unattended_uses_50_for_1e18", Operation::kUnattendedPass,
                  1'000'000'000'000'000'000, 50, 1'000'000'000'000'000'000},
        LimitCase{"unattended_uses_1_for_minus_1", Operation::kUnattendedPass, -1, 1, -1},
        LimitCase{"unattended_uses_1_for_minus_2_to_the_32_plus_7", Operation::kUnattendedPass,
                  -k2To32 + 7, 1, -k2To32 + 7},
        LimitCase{"interactive_uses_1_for_0", Operation::kInteractivePass, 0, 1, 0},
        LimitCase{"interactive_uses_50_for_200", Operation::kInteractivePass, 200, 50, 200},
        LimitCase{"interactive_upper_bound_kept", Operation::kInteractivePass, 50, 50, 50},
        LimitCase{"interactive_uses_50_for_2_to_the_32_plus_1", Operation::kInteractivePass,
                  k2To32 + 1, 50, k2To32 + 1},
        LimitCase{"prune_all_uses_1_for_0", Operation::kPruneAll, 0, 1, 0},
        LimitCase{"prune_all_uses_50_for_200", Operation::kPruneAll, 200, 50, 200},
        LimitCase{"prune_all_uses_50_for_1e18", Operation::kPruneAll, 1'000'000'000'000'000'000, 50,
                  1'000'000'000'000'000'000}),
    [](const ::testing::TestParamInfo<LimitCase>& param) { return param.param.name; });

// On Windows a working folder deep below others keeps its catalogue and versions there too:
// every file whose full path is past 259 characters, SQLite's too, is reached through the
// long-path prefix. (Wine itself takes longer paths without it, and fails once the current
// folder is past about 500 characters: the test stays below that.)
#ifdef _WIN32
class BackupPassInADeepFolder : public BackupPassTest {
protected:
    BackupPassInADeepFolder() {
        while (deep_.size() < 300) deep_ += "/carpeta-de-trabajo";
        // Each round of the loop adds 19 characters to the 4 of "work" and it stops at 308, so
        // every full path below is past 259.
        folder().MakeFolder(deep_ + "/backups");
        // Moves the process into the deep folder, so the relative "backups" path of the catalogue
        // now leads there.
        std::filesystem::current_path(folder().path() / deep_);
    }
    // Initialised before the constructor's body runs, which is why the loop there can append to
    // it.
    std::string deep_ = "work";
};

TEST_F(BackupPassInADeepFolder, KeepsTheCatalogueAndTheVersionsThere) {
    const auto at = Local(2014, 7, 5, 9, 30, 47);
    folder().WriteFile(deep_ + "/proy/ventas.app", "ventas", at);
    const std::string archivo = CataloguePath(deep_ + "/proy/VENTAS.APP");
    // Makes sure the test really uses a long path; a short one would pass without proving
    // anything.
    ASSERT_GT(archivo.size(), 300u);
    Watch(archivo);

    EXPECT_TRUE(RunUnattendedBackup(catalogue(), files()).AllStored());

    EXPECT_EQ(folder().ReadFile(deep_ + "/backups/140705-0930-VENTAS.APP"), "ventas");
    // The destination stays short and relative to the working folder; only the source path carries
    // the full length.
    EXPECT_EQ(History(), (std::vector<HistoryRow>{{platform::SourcePath(archivo),
                                                   ".\\BACKUPS\\140705-0930-VENTAS.APP", 6, at.date,
                                                   Stored(at)}}));
    EXPECT_TRUE(folder().Exists(deep_ + "/backups/HISTORIAL_NUEVO.TPS"));
    EXPECT_TRUE(messages().shown.empty());
}
#endif

TEST_F(BackupPassTest, UnattendedPassOverNoWatchedFilesStillSettlesTheSettingsAndCloses) {
    // Nothing is watched and no settings row exists, so whatever is found afterwards was made by
    // the pass itself.
    RunUnattendedBackup(catalogue(), files());

    for (catalogue::TableManager* table : std::initializer_list<catalogue::TableManager*>{
             &catalogue().config(), &catalogue().historial(), &catalogue().archivos()}) {
        SCOPED_TRACE(table->def().name);
        // The pass must give back each table it opened; a count above zero would mean a holder was
        // left over.
        EXPECT_EQ(table->use_count(), 0);
        EXPECT_FALSE(table->file_open());
    }
    EXPECT_TRUE(folder().Exists("backups/ARCHIVOS.TPS"));
    EXPECT_TRUE(folder().Exists("backups/HISTORIAL_NUEVO.TPS"));
    // Opened only after the loop, because holding config here would raise the use count checked
    // there.
    const catalogue::OpenSet tables{&catalogue().config()};
    ASSERT_EQ(catalogue().config().Records(), 1);
    ASSERT_TRUE(catalogue().config().Set().ok());
    ASSERT_TRUE(catalogue().config().Next().ok());
    // The row the pass added holds the default limit, although there was no file to prune with it.
    EXPECT_EQ(catalogue().config().CON.TOPE, catalogue::kDefaultLimit);
    EXPECT_TRUE(messages().shown.empty());
}

}  // namespace
}  // namespace backup
