// Start-up in process: the run mode chosen from the command line and what each mode leaves
// in the working folder.
#include "startup/program_main.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalogue/tables.h"
#include "support/catalogue_fixture.h"
#include "support/temp_working_folder.h"

namespace startup {
namespace {

using testing_support::RecordingSink;
using testing_support::TempWorkingFolder;

constexpr char kProgram[] = "/usr/local/bin/arcavex";

struct RunResult {
    int status = -1;
    std::vector<int> fatal_statuses;
};

RunResult RunProgram(const std::string& arguments, RecordingSink& sink,
                     std::function<int(Session&)> run_window = {}) {
    RunResult run;
    StartupOptions options;
    options.run_window = std::move(run_window);
    options.command_line = std::string("\"") + kProgram + "\" " + arguments;
    options.program_file = kProgram;
    options.sink = &sink;
    options.end_program = [&run](int status) { run.fatal_statuses.push_back(status); };
    run.status = ProgramMain(options);
    return run;
}

TEST(ProgramMain, AnUnattendedRunOpensItsTablesAndWritesOnlyTheBookkeepingSection) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    RecordingSink sink;
    const RunResult run = RunProgram("/backup", sink);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.fatal_statuses.empty());
    EXPECT_TRUE(sink.shown.empty());
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), "[__Dont_Touch_Me__]\nSectors=0\n");
    for (const char* file : {"backups/ARCHIVOS.TPS", "backups/HISTORIAL_NUEVO.TPS",
                             "backups/config.tps"}) {
        EXPECT_TRUE(folder.Exists(file)) << file;
    }
    EXPECT_FALSE(folder.Exists("backups/HISTORIAL.TPS"));
    EXPECT_FALSE(folder.Exists("ABCError.Log"));  // nothing to say
}

TEST(ProgramMain, AnUnattendedRunKeepsTheWindowSectionsItFound) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.WriteFile("arcavex.ini", "[Main]\nMaximize=No\nXPos=10\n");
    RecordingSink sink;
    RunProgram("x,/BACKUP", sink);
    EXPECT_EQ(folder.ReadFile("arcavex.ini"),
              "[Main]\nMaximize=No\nXPos=10\n[__Dont_Touch_Me__]\nSectors=0\n");
    EXPECT_FALSE(folder.Exists("ARCAVEX.INI"));
}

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
            EXPECT_FALSE(session.errors.logging());
            session.ini.file().Write("Main", "Maximize", "No");
            return 2;
        });
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(run.status, 2);
        // The session's INI manager still writes its bookkeeping at shutdown.
        EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"),
                  "[Main]\nMaximize=No\n[__Dont_Touch_Me__]\nSectors=0\n");
        EXPECT_EQ(folder.Tree(), "ARCAVEX.INI (" +
                                     std::to_string(folder.ReadFile("ARCAVEX.INI").size()) + ")\n");
    }
}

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
    EXPECT_EQ(run.fatal_statuses.front(), platform::kFatalExitStatus);
    EXPECT_FALSE(folder.Exists("backups"));
}

}  // namespace
}  // namespace startup
