// Start-up in process: the run mode chosen from the command line and what each mode leaves
// in the working folder.
#include "startup/program_main.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "catalogue/tables.h"
#include "platform/operation_lock.h"
#include "platform/text.h"
#include "startup/interactive_run.h"
#include "startup/lock_wait.h"
#include "startup/verify_report.h"
#include "support/catalogue_fixture.h"
#include "support/lock_holder.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace startup {
namespace {

using testing_support::RecordingSink;
using testing_support::TempWorkingFolder;

// Only a name for the command line: ProgramMain is called in this process, so nothing has to exist
// at this path.
constexpr char kProgram[] = "/usr/local/bin/arcavex";

// The fatal statuses are a list because end_program only records them here. Nothing ends the
// process, so a run can go on after a fatal message and report more than one.
struct RunResult {
    int status = -1;
    std::vector<int> fatal_statuses;
};

// Runs ProgramMain with the options a test needs. The sink, the report and the window function
// belong to the caller and are used only while the call lasts. A run that reaches the window needs
// run_window; an unattended one can leave it empty.
RunResult RunProgram(const std::string& arguments, RecordingSink& sink,
                     std::function<int(Session&)> run_window = {}, std::ostream* report = nullptr,
                     catalogue::ManagerSettings settings = {}) {
    RunResult run;
    StartupOptions options;
    options.report = report;
    options.settings = settings;
    options.run_window = std::move(run_window);
    // The command line is one string with the program's name quoted in front, so "/backup" becomes
    // "/usr/local/bin/arcavex" /backup and ProgramMain splits it itself.
    options.command_line = std::string("\"") + kProgram + "\" " + arguments;
    options.program_file = kProgram;
    options.sink = &sink;
    // The lambda holds a reference to the local result, which is valid because ProgramMain returns
    // before RunProgram does.
    options.end_program = [&run](int status) { run.fatal_statuses.push_back(status); };
    run.status = ProgramMain(options);
    return run;
}

// The lines of "ABCError.Log" without their date and time.
std::vector<std::string> LoggedTexts(const TempWorkingFolder& folder) {
    std::vector<std::string> texts;
    // A missing log counts as a log without lines.
    if (!folder.Exists("ABCError.Log")) return texts;
    std::istringstream log(folder.ReadFile("ABCError.Log"));
    for (std::string line; std::getline(log, line);) {
        const std::size_t arrow = line.find(" --> ");
        // A line without the marker is kept under a prefix of its own, so that it breaks a
        // comparison instead of dropping out of it.
        texts.push_back(arrow == std::string::npos ? "no arrow: " + line : line.substr(arrow + 5));
    }
    return texts;
}

// With no INI file to start from, the run creates one that holds its bookkeeping section and no
// window section.
TEST(ProgramMain, AnUnattendedRunOpensItsTablesAndWritesOnlyTheBookkeepingSection) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    RecordingSink sink;
    const RunResult run = RunProgram("/backup", sink);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.fatal_statuses.empty());
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[__Dont_Touch_Me__]\nSectors=0\n");
    for (const char* file :
         {"backups/ARCHIVOS.TPS", "backups/HISTORIAL_NUEVO.TPS", "backups/config.tps"}) {
        EXPECT_TRUE(folder.Exists(file)) << file;
    }
    // The history is kept in HISTORIAL_NUEVO.TPS; a file of the shorter name must not appear
    // beside it.
    EXPECT_FALSE(folder.Exists("backups/HISTORIAL.TPS"));
    EXPECT_FALSE(folder.Exists("ABCError.Log"));  // nothing to say
}

TEST(ProgramMain, AnUnattendedRunKeepsTheWindowSectionsItFound) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    // The name is in lower case on purpose: where the file system tells letter cases apart, the
    // run must still find this file and write to it.
    folder.WriteFile("arcavex.ini", "[Main]\nMaximize=No\nXPos=10\n");
    RecordingSink sink;
    RunProgram("x,/BACKUP", sink);
    // The 27 bytes found at the start plus 30 of bookkeeping make the 57 that the folder listing
    // below expects.
    EXPECT_EQ(folder.ReadFile("arcavex.ini"),
              "[Main]\nMaximize=No\nXPos=10\n[__Dont_Touch_Me__]\nSectors=0\n");
    // That one file, and no second one of another letter case beside it.
    EXPECT_EQ(platform::UpperCase(folder.Tree({"backups"})), "ARCAVEX.INI (57)\n");
}

// Equal bytes alone would not show that the file was left alone, since a rewrite gives the same
// bytes. The modification time is therefore checked too.
TEST(ProgramMain, AnUnattendedRunLeavesAnIniFileThatHoldsItsValuesUntouched) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const std::string ini = "[Main]\nMaximize=No\n[__Dont_Touch_Me__]\nSectors=0\n";
    folder.WriteFile("ARCAVEX.INI", ini);
    // A time far in the past, so that any rewrite during the test gives a different one.
    constexpr std::int64_t kLongAgo = 1'000'000'000;
    ASSERT_TRUE(testing_support::SetModifiedSeconds(folder.path() / "ARCAVEX.INI", kLongAgo));
    RecordingSink sink;
    EXPECT_EQ(RunProgram("/BACKUP", sink).status, 0);
    std::int64_t modified = 0;
    ASSERT_TRUE(testing_support::ModifiedSeconds(folder.path() / "ARCAVEX.INI", modified));
    EXPECT_EQ(modified, kLongAgo);
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), ini);
}

// Every file below the working folder with its size, modification time to the nanosecond and
// bytes; the lock file, whose holder's words the run writes while it holds the folder, by its
// name and bytes alone.
std::string EveryFile(const TempWorkingFolder& folder) {
    std::string lines;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        files.push_back(entry.path());
    }
    // A directory iterator gives its entries in no fixed order. Without sorting, two snapshots of
    // the same folder could differ.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        const std::string name =
            testing_support::Utf8Of(std::filesystem::relative(file, folder.path()));
        lines += name;
        // Folders are listed by name alone, because files that come and go in them change their
        // times.
        if (std::filesystem::is_regular_file(file)) {
            std::int64_t seconds = 0;
            long nanoseconds = 0;
            EXPECT_TRUE(testing_support::ModifiedSeconds(file, seconds, &nanoseconds));
            if (file.filename() != ".arcavex.lock") {
                lines += " " + std::to_string(seconds) + "." + std::to_string(nanoseconds);
            }
            lines += " [" + folder.ReadFile(name) + "]";
        }
        lines += "\n";
    }
    return lines;
}

// The first pass stores both files and the second finds nothing to do. The snapshot between them
// is the state that the second pass must leave, down to the times of the catalogue's own files.
TEST(ProgramMain, AnUnattendedRunThatFindsNothingChangedLeavesEveryFileAsItWas) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.WriteFile("proy/a.app", "first");
    folder.WriteFile("proy/B.DCT", "second");
    folder.WriteFile("ARCAVEX.INI", "[Main]\nMaximize=No\n[__Dont_Touch_Me__]\nSectors=0\n");
    {
        // The inner block ends the test's own use of the catalogue before the program runs on the
        // same files. Its objects go in reverse order: the open set first, then the catalogue,
        // then the error manager and the sink it writes to.
        RecordingSink sink;
        platform::ErrorManager errors(sink, "ABCError.Log");
        catalogue::Catalogue catalogue(errors);
        const catalogue::OpenSet tables{&catalogue.archivos()};
        for (const char* name : {"a.app", "B.DCT"}) {
            // Clearing the record first leaves size, date and time at zero, the values of a file
            // that was never copied, so the first pass has to store it.
            catalogue.archivos().Clear();
            catalogue.archivos().ARC.ARCHIVO =
                platform::UpperCase(testing_support::Utf8Of(folder.path() / "proy" / name));
            EXPECT_TRUE(catalogue.archivos().Add().ok());
        }
    }
    RecordingSink sink;
    ASSERT_EQ(RunProgram("/BACKUP", sink).status, 0);  // stores both
    const std::string before = EveryFile(folder);
    // Makes sure that the first pass did store a version; if it had done nothing, the comparison
    // below would hold without proving anything.
    ASSERT_NE(before.find("-A.APP"), std::string::npos) << before;  // a version of each

    EXPECT_EQ(RunProgram("/BACKUP", sink).status, 0);
    EXPECT_EQ(EveryFile(folder), before);
    EXPECT_TRUE(sink.shown.empty());
}

// The limit applies in both modes: the run goes on and ends with status 0, but the bookkeeping
// section is not written to such a file.
TEST(ProgramMain, AnIniFileLargerThanAMebibyteIsLeftAsItIsAndTheUserIsTold) {
    for (const bool unattended : {true, false}) {
        SCOPED_TRACE(unattended ? "unattended" : "the window");
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        std::string ini = "[Main]\nMaximize=No\n";
        // Pads the file with semicolons to 100 bytes past the limit. It still begins with a proper
        // section, so its size is the only reason to refuse it.
        ini.resize(platform::kMostIniBytes + 100, ';');
        folder.WriteFile("ARCAVEX.INI", ini);
        RecordingSink sink;
        std::ostringstream report;
        // The window function is handed over in both modes but runs only without the switch, where
        // its 0 becomes the exit status.
        const RunResult run = RunProgram(
            unattended ? "/BACKUP" : "", sink, [](Session&) { return 0; }, &report);
        EXPECT_EQ(run.status, 0);
        // Exactly one message is expected, and the loop must stop if there is none, because the
        // next check reads the first one.
        ASSERT_EQ(sink.Titles(), std::vector<std::string>{"INI File Error"});
        EXPECT_EQ(sink.shown[0].text,
                  ".\\ARCAVEX.INI is left as it is: it is larger than 1 MiB, which no INI file "
                  "of arcavex is.|Window placements are neither read from it nor written to it.");
        EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), ini);
        // Only an unattended run logs its messages, so the same message gives one line there and
        // none with the window.
        EXPECT_EQ(LoggedTexts(folder).size(), unattended ? 1u : 0u);
    }
}

// main() hands every other run to the window (startup/interactive_run.h) before anything is
// prepared: only these switches keep it from there.
TEST(ProgramMain, OnlyTheUnattendedSwitchesMakeAnUnattendedRun) {
    // A switch counts in any letter case and after a comma, but it must match as a whole: a value,
    // a dash, a blank after the slash, a missing slash or a longer word makes it an ordinary
    // argument.
    const struct {
        const char* arguments;
        bool unattended;
    } cases[] = {
        {"/BACKUP", true},  {"/backup", true},   {"x,/BACKUP", true},  {"/WATCH", true},
        {"/Verify", true},  {"", false},         {"/BACKUP=1", false}, {"BACKUP", false},
        {"-BACKUP", false}, {"/ BACKUP", false}, {"/BACKUPS", false},  {"/VERIFIED", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        StartupOptions options;
        options.command_line = std::string("\"") + kProgram + "\" " + c.arguments;
        options.program_file = kProgram;
        // RunsUnattended decides from the options alone, so these cases need no working folder.
        EXPECT_EQ(RunsUnattended(options), c.unattended);
    }
}

// Switches that are almost right open the window and do not start a backup pass. The window
// function gets the prepared session, and what it returns is the exit status.
TEST(ProgramMain, WithoutTheSwitchTheWindowRunsInTheSessionAndGivesTheExitStatus) {
    for (const char* arguments : {"", "/BACKUP=1", "BACKUP", "-BACKUP", "/ BACKUP"}) {
        SCOPED_TRACE(arguments);
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        RecordingSink sink;
        int windows = 0;
        const RunResult run = RunProgram(arguments, sink, [&](Session& session) {
            ++windows;
            EXPECT_EQ(session.working_folder, folder.path().string());
            // Logging stays off with the window, where the user sees the messages.
            EXPECT_FALSE(session.errors.logging());
            // Written through the session's own INI object, so that the check after the run shows
            // the window's value and the bookkeeping together in one file.
            session.ini.file().Write("Main", "Maximize", "No");
            // A value other than 0 shows that the status comes from the window function and is not
            // a default.
            return 2;
        });
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(run.status, 2);
        // The session's INI manager still writes its bookkeeping at shutdown.
        EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"),
                  "[Main]\nMaximize=No\n[__Dont_Touch_Me__]\nSectors=0\n");
        // The INI file is the only file in the folder: without the switch, ProgramMain makes no
        // catalogue tables by itself.
        EXPECT_EQ(folder.Tree(),
                  "ARCAVEX.INI (" + std::to_string(folder.ReadFile("ARCAVEX.INI").size()) + ")\n");
    }
}

// A build made without the window (the Windows build made here) says so in one line and ends.
#if !ARCAVEX_BUILD_WINDOW
TEST(ProgramMain, WithoutTheSwitchABuildWithoutTheWindowSaysSoAndEndsWithStatusTwo) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    RecordingSink sink;
    StartupOptions options;
    options.command_line = std::string("\"") + kProgram + "\"";
    options.program_file = kProgram;
    options.sink = &sink;
    ASSERT_FALSE(RunsUnattended(options));
    std::ostringstream said;
    // Standard error is caught by swapping the stream's buffer. The old buffer must be put back
    // before the test ends, or std::cerr would go on writing to a destroyed one.
    std::streambuf* const standard_error = std::cerr.rdbuf(said.rdbuf());
    const int status = RunInteractive(options, 0, nullptr);
    std::cerr.rdbuf(standard_error);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(said.str(),
              "arcavex: this build has no window; \"arcavex /BACKUP\" runs the unattended backup "
              "pass\n");
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_FALSE(folder.Exists("backups/config.tps"));
}
#endif

// The window function counts its calls, and the count must stay 0 even when the pass fails with a
// fatal message: an unattended run does not fall back to the window.
TEST(ProgramMain, AnUnattendedRunNeverRunsTheWindowAndLogsItsMessages) {
    TempWorkingFolder folder;  // no backup folder: the pass's first table fails
    RecordingSink sink;
    int windows = 0;
    RunProgram("/BACKUP", sink, [&](Session&) { return ++windows; });
    EXPECT_EQ(windows, 0);
    ASSERT_FALSE(sink.shown.empty());
    EXPECT_NE(folder.ReadFile("ABCError.Log").find(" --> Error: ("), std::string::npos);
}

TEST(ProgramMain, AMissingBackupFolderEndsAnUnattendedRunAtItsFirstTable) {
    TempWorkingFolder folder;
    RecordingSink sink;
    const RunResult run = RunProgram("/BACKUP", sink);
    ASSERT_FALSE(sink.shown.empty());
    EXPECT_EQ(sink.shown[0].title, "File Creation Error");
    EXPECT_NE(sink.shown[0].text.find("creating config."), std::string::npos);
    // The first recorded status is the one a real run would have ended with. Here the run goes on
    // after it, so later entries do not matter.
    EXPECT_EQ(run.fatal_statuses.front(), platform::kFatalExitStatus);
    EXPECT_FALSE(folder.Exists("backups"));
}

// An unattended run over one watched file `name` (below "proy") whose history another program
// holds locked past the pass's wait, so that the file is not stored.
struct NotStoredRun {
    // The constructor does the whole run and leaves its results in the members for the test to
    // read. The steps must keep their order: fill the catalogue, lock the history, run the pass,
    // release the lock.
    explicit NotStoredRun(const std::string& name) {
        folder.MakeFolder("backups");
        folder.WriteFile("proy/" + name, "first");
        // Kept in upper case as the catalogue stores it, so that tests can look for it in the
        // report.
        path = platform::UpperCase(
            testing_support::Utf8Of(folder.path() / "proy" / testing_support::PathOfUtf8(name)));
        {
            // This block must end before the other connection takes its lock, so that the test's
            // own catalogue is not in the way.
            RecordingSink sink;
            platform::ErrorManager errors(sink, "ABCError.Log");
            catalogue::Catalogue catalogue(errors);
            const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.historial()};
            catalogue.archivos().Clear();
            catalogue.archivos().ARC.ARCHIVO = path;
            EXPECT_TRUE(catalogue.archivos().Add().ok());
            catalogue.historial().Records();
        }
        sqlite3* other = nullptr;
        EXPECT_EQ(
            sqlite3_open(
                testing_support::Utf8Of(folder.path() / "backups/HISTORIAL_NUEVO.TPS").c_str(),
                &other),
            SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first change.
        // The pass can then copy the file but cannot write the history row.
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        RecordingSink sink;
        // Lock recovery is cut to 100 milliseconds, so the pass soon gives up on the lock.
        run = RunProgram("/BACKUP", sink, {}, &report,
                         {.lock_recovery = std::chrono::milliseconds(100)});
        // Released only after the run has returned; any earlier and the history row could still be
        // written.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    TempWorkingFolder folder;
    std::string path;
    std::ostringstream report;
    RunResult run;
};

TEST(ProgramMain, AnUnattendedRunNamesEachFileItCouldNotStoreAndEndsWithItsOwnStatus) {
    NotStoredRun pass("a.app");

    const std::string lines = pass.report.str();
    EXPECT_EQ(pass.run.status, kFilesNotStoredExitStatus);
    EXPECT_TRUE(lines.starts_with("arcavex: not stored: " + pass.path + ": copied to ")) << lines;
    EXPECT_NE(lines.find("but its history row could not be written"), std::string::npos);
    // One file gives one line, even though the pass had both a copy and a failed row to speak of.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
    // Schedulers often drop standard error: the log has the line too, after the notice.
    const std::vector<std::string> logged = LoggedTexts(pass.folder);
    ASSERT_FALSE(logged.empty());
    // Only the last logged line is compared, because the notice about the history table stands
    // before it. The log's lines come without their line end, so it is added here.
    EXPECT_EQ(logged.back() + "\n", lines);
}

#ifndef _WIN32  // Windows names hold no control characters
// The name holds a line feed, an escape character and a tab. Printed raw, the line feed would
// split the report line and the escape could act on a terminal.
TEST(ProgramMain, AReportLineEscapesTheControlCharactersOfAPathAndStaysOneLine) {
    NotStoredRun pass("a\nb\x1b[2J\tc.app");

    const std::string lines = pass.report.str();
    // The path is already in upper case when it is escaped. The other way round, the escapes would
    // change too, with "\n" turned into "\N".
    const std::string shown = platform::EscapeControlCharacters(pass.path);
    EXPECT_NE(shown.find("A\\nB\\x1b[2J\\tC.APP"), std::string::npos) << shown;
    EXPECT_TRUE(lines.starts_with("arcavex: not stored: " + shown + ": copied to ")) << lines;
    // The name occurs twice in the line, as the watched path and within the name of the stored
    // version, and both must be escaped.
    EXPECT_NE(lines.find("-A\\nB\\x1b[2J\\tC.APP, but its history row"), std::string::npos)
        << lines;
    EXPECT_EQ(lines.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    const std::vector<std::string> logged = LoggedTexts(pass.folder);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back() + "\n", lines);
    // The log is checked for the raw escape character over its whole text, so the notice before
    // the report line is covered as well.
    EXPECT_EQ(pass.folder.ReadFile("ABCError.Log").find('\x1b'), std::string::npos);
}
#endif

// A working folder whose watched files `names` (below "proy") were stored by a scheduled pass.
struct StoredFolder {
    // Adds the files to the catalogue and runs one real pass over them, so the versions and
    // history rows that a test then checks or damages were made by the program itself.
    explicit StoredFolder(const std::vector<std::string>& names) {
        folder.MakeFolder("backups");
        {
            RecordingSink sink;
            platform::ErrorManager errors(sink, "ABCError.Log");
            catalogue::Catalogue catalogue(errors);
            const catalogue::OpenSet tables{&catalogue.archivos()};
            for (const std::string& name : names) {
                // The fixed local time gives the versions known names: 3 February 2026 at 04:05:06
                // makes "260203-0405-A.APP" of A.APP, the name a test below deletes.
                folder.WriteFile("proy/" + name, "bytes of " + name,
                                 testing_support::Local(2026, 2, 3, 4, 5, 6));
                catalogue.archivos().Clear();
                catalogue.archivos().ARC.ARCHIVO =
                    platform::UpperCase(testing_support::Utf8Of(folder.path() / "proy" / name));
                EXPECT_TRUE(catalogue.archivos().Add().ok());
            }
        }
        RecordingSink sink;
        EXPECT_EQ(RunProgram("/BACKUP", sink).status, 0);
    }
    // /VERIFY's status and its lines.
    std::pair<int, std::string> Verify() {
        RecordingSink sink;
        std::ostringstream report;
        const int status = RunProgram("/verify", sink, {}, &report).status;
        // What /VERIFY finds goes to the report; it shows no messages, whether there are problems
        // or not.
        EXPECT_TRUE(sink.shown.empty());
        return {status, report.str()};
    }
    TempWorkingFolder folder;
};

TEST(ProgramMain, VerifyOfACleanFolderSaysSoInOneLineAndEndsWithStatusZero) {
    StoredFolder stored({"A.APP", "B.DCT"});
    const auto [status, lines] = stored.Verify();
    // A folder without problems still gets its summary line, so a scheduler's output shows that
    // the check ran.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, "arcavex: 2 history rows checked, 0 problems found\n");
}

// Damages the folder in both directions: a history row loses its version, and a version is added
// that no row names.
TEST(ProgramMain, VerifyNamesEachProblemOnALineOfItsOwnAndEndsWithItsOwnStatus) {
    StoredFolder stored({"A.APP", "B.DCT"});
    std::filesystem::remove(stored.folder.path() / "backups" / "260203-0405-A.APP");
#ifdef _WIN32  // Windows names hold no control characters
    const std::string stray = "250101-0900-STRAY.APP";
    const std::string shown = "250101-0900-STRAY.APP";
#else
    // The same name as it is on disk and as the report must show it, with the line feed and the
    // escape character written out.
    const std::string stray = "250101-0900-A\nB\x1b[2J.APP";
    const std::string shown = "250101-0900-A\\nB\\x1b[2J.APP";
#endif
    stored.folder.WriteFile("backups/" + stray, "no row");

    const auto [status, lines] = stored.Verify();

    EXPECT_EQ(status, kVersionProblemsExitStatus);
    const std::string watched =
        platform::UpperCase(testing_support::Utf8Of(stored.folder.path() / "proy" / "A.APP"));
    // The missing version comes first, then the stray one, then the summary. The row whose version
    // is gone still counts as checked, so there are 2 rows, and the stray file adds a problem but
    // no row.
    EXPECT_EQ(lines, "arcavex: missing version: .\\BACKUPS\\260203-0405-A.APP (of " +
                         platform::EscapeControlCharacters(watched) +
                         "): the version is not in the backup folder\n"
                         "arcavex: version without a history row: .\\BACKUPS\\" +
                         shown +
                         ": no history row names this version\n"
                         "arcavex: 2 history rows checked, 2 problems found\n");
}

// Waiting is not a failure: the run says once that it waits and for whom, goes on when the lock is
// free, and ends with status 0.
TEST(ProgramMain, AnUnattendedRunSaysThatItWaitsForAnotherOperationOnTheBackupFolder) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    std::atomic<bool> held{false};
    std::thread other([&held] {
        // The lock is a local of the thread's function and is given up when that function ends.
        const auto lock = platform::OperationLock::Take(".\\BACKUPS\\", "restore", {});
        testing_support::AwaitHolderWords();
        // Set only after the lock is taken and AwaitHolderWords has returned, because the report
        // is expected to name the holder.
        held = true;
        // The run has to meet the lock within this half second; if it came later, it would find
        // the folder free and have nothing to say.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RecordingSink sink;
    std::ostringstream report;
    const RunResult run = RunProgram("/BACKUP", sink, {}, &report);
    // Joined before the checks, since destroying a thread that is still joinable ends the whole
    // test program.
    other.join();

    EXPECT_EQ(run.status, 0);
    const std::string line = report.str();
    // The holder is this test program (on Windows its file's name ends with ".exe").
    EXPECT_TRUE(
        line.starts_with("arcavex: waiting for another arcavex operation on the backup "
                         "folder to end (held by program_main_test"))
        << line;
    EXPECT_NE(line.find(" (process "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("): restore)\n")) << line;
    // The same line, without its end, is kept in the log.
    EXPECT_EQ(LoggedTexts(folder), std::vector<std::string>{line.substr(0, line.size() - 1)});
}

// Holds the backup folder's lock on a thread of its own, as an operation of another window's
// would, until Release (or its end).
class LockHeldMeanwhile {
public:
    // Returns only when the thread has the lock, so whatever the test starts next is sure to find
    // it taken.
    LockHeldMeanwhile()
        : other_([this] {
              const auto lock = platform::OperationLock::Take(".\\BACKUPS\\", "pruning", {});
              testing_support::AwaitHolderWords();
              held_ = true;
              while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }) {
        while (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LockHeldMeanwhile() { Release(); }
    // The thread works on this object's flags through its address, so the object must be neither
    // copied nor moved; deleting the copies rules out both.
    LockHeldMeanwhile(const LockHeldMeanwhile&) = delete;
    LockHeldMeanwhile& operator=(const LockHeldMeanwhile&) = delete;
    // Joining means that the lock is free once this returns. It can be called again, as the
    // destructor does after a test has called it, because a joined thread is no longer joinable.
    void Release() {
        released_ = true;
        if (other_.joinable()) other_.join();
    }

private:
    // Both flags stand before the thread because members are initialised in this order; the thread
    // uses them as soon as it starts.
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::thread other_;
};

TEST(ProgramMain, AnUnattendedRunWaitsNoLongerThanTheIniSaysAndNamesTheHolder) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    // Zero minutes means no waiting, so the run gives up while the lock is still held, and the
    // test takes no real minute.
    folder.WriteFile("ARCAVEX.INI", "[arcavex]\r\nLockWaitMinutes=0\r\n");
    // Declared after the folder, since the lock's path is relative to it, and therefore destroyed
    // first: the lock is let go before the folder is removed.
    LockHeldMeanwhile other;
    RecordingSink sink;
    std::ostringstream report;
    const RunResult run = RunProgram("/BACKUP", sink, {}, &report);

    // Giving up counts as files not stored, so a scheduler sees the same status as for a file that
    // failed.
    EXPECT_EQ(run.status, kFilesNotStoredExitStatus);
    const std::string lines = report.str();
    EXPECT_NE(lines.find("arcavex: pass incomplete: the backup folder is in use by "
                         "program_main_test"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("): pruning, and the wait for it was given up"), std::string::npos)
        << lines;
    // It did not run: not even the catalogue's files were made.
    EXPECT_FALSE(folder.Exists("backups/config.tps"));
}

TEST(ProgramMain, AnUnattendedRunWithinItsLimitGoesOnOnceTheHolderIsDone) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    // One minute is the smallest limit above zero, and far longer than the 300 milliseconds after
    // which the holder lets go.
    folder.WriteFile("ARCAVEX.INI", "[arcavex]\r\nLockWaitMinutes=1\r\n");
    LockHeldMeanwhile other;
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Release();
    });
    RecordingSink sink;
    std::ostringstream report;
    const RunResult run = RunProgram("/BACKUP", sink, {}, &report);
    // The releasing thread uses the lock holder by reference, so it must end before the holder is
    // destroyed.
    release.join();

    EXPECT_EQ(run.status, 0) << report.str();
    EXPECT_TRUE(folder.Exists("backups/config.tps"));
}

// Whole numbers from 0 to 10080, the minutes of seven days, are taken as they are. Anything
// outside that range gives 15 instead of the nearest limit: 10081 does not become 10080. Section
// and key are found in any letter case, and blanks around the number are ignored.
TEST(LockWait, TheIniSetsAWholeNumberOfMinutesAndAnythingElseIsTheDefault) {
    const struct {
        const char* name;
        const char* ini;
        int minutes;
    } kCases[] = {
        {"no file", nullptr, 15},
        {"no key", "[arcavex]\r\nOther=3\r\n", 15},
        {"five", "[arcavex]\r\nLockWaitMinutes=5\r\n", 5},
        {"blanks around it", "[ARCAVEX]\r\nlockwaitminutes =  7 \r\n", 7},
        {"none at all", "[arcavex]\r\nLockWaitMinutes=0\r\n", 0},
        {"a week", "[arcavex]\r\nLockWaitMinutes=10080\r\n", 10080},
        {"past a week", "[arcavex]\r\nLockWaitMinutes=10081\r\n", 15},
        {"negative", "[arcavex]\r\nLockWaitMinutes=-1\r\n", 15},
        {"not a number", "[arcavex]\r\nLockWaitMinutes=5m\r\n", 15},
        {"empty", "[arcavex]\r\nLockWaitMinutes=\r\n", 15},
        {"huge", "[arcavex]\r\nLockWaitMinutes=99999999999999999999\r\n", 15},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        // A null text means that no file is written, which is not the same case as a file without
        // the key.
        if (c.ini != nullptr) folder.WriteFile("ARCAVEX.INI", c.ini);
        const platform::IniFile ini((folder.path() / "ARCAVEX.INI").string());
        EXPECT_EQ(UnattendedLockWait(ini), std::chrono::minutes(c.minutes));
    }
}

TEST(ProgramMain, AnUnattendedRunWhoseLockCannotBeOpenedSaysSoAndEndsWithStatusThree) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    // A folder stands where the lock file belongs, so opening it for writing fails on any system
    // and with any user's rights.
    folder.MakeFolder("backups/.arcavex.lock");
    RecordingSink sink;
    std::ostringstream report;
    const RunResult run = RunProgram("/BACKUP", sink, {}, &report);

    // A lock that cannot be opened stops the pass: the run does not go on without it. The status
    // is the one for a lock that another operation holds too long.
    EXPECT_EQ(run.status, kFilesNotStoredExitStatus);
    const std::string lines = report.str();
    EXPECT_TRUE(lines.starts_with("arcavex: pass incomplete: the lock of the backup folder, "))
        << lines;
    EXPECT_NE(lines.find("cannot be opened for writing"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
    // The log holds this one line and no other, compared without the line end that the report has.
    EXPECT_EQ(LoggedTexts(folder), std::vector<std::string>{lines.substr(0, lines.size() - 1)});
    // Nothing touched: not even the catalogue's files were made.
    EXPECT_FALSE(folder.Exists("backups/config.tps"));
    EXPECT_FALSE(folder.Exists("backups/ARCHIVOS.TPS"));
}

}  // namespace
}  // namespace startup
