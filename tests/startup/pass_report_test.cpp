// What an unattended pass reports at its end: a line for each thing it has to say, in one
// order, on the report and in the log, and the exit status that follows.
#include "startup/pass_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/catalogue_fixture.h"
#include "support/temp_working_folder.h"

namespace startup {
namespace {

// Fills the last two members of a PassStop with empty values, so that a case names only the kind
// and the reason.
backup::PassStop Stop(backup::PassStop::Kind kind, const char* reason) {
    backup::PassStop stop{kind, reason, {}, 0};
    return stop;
}

// The lists of a PassResult stand in the order not stored, durability unknown, reasons of the
// pass, but the reasons are printed first. One entry in any of the three is enough for
// kFilesNotStoredExitStatus, even for a file that was stored; only three empty lists give 0.
TEST(PassReport, SaysEachFileThatIsNotSafeAndEndsWithStatusThree) {
    const backup::FileNotice a{"C:\\PROY\\A.APP", "copied, but the folder could not be flushed"};
    const backup::FileNotice b{"C:\\PROY\\B.APP", "the file changed while it was copied"};
    struct Case {
        const char* name;
        backup::PassResult result;
        const char* lines;
        int status;
    } const cases[] = {
        {"everything stored", {{}, {}, {}}, "", 0},
        {"stored, durability unknown",
         {{}, {a}, {}},
         "arcavex: stored, durability unknown: C:\\PROY\\A.APP: copied, but the folder could not "
         "be flushed\n",
         kFilesNotStoredExitStatus},
        {"not stored",
         {{b}, {}, {}},
         "arcavex: not stored: C:\\PROY\\B.APP: the file changed while it was copied\n",
         kFilesNotStoredExitStatus},
        {"did not run",
         {{}, {}, {Stop(backup::PassStop::Kind::kRefused, "the lock cannot be had")}},
         "arcavex: pass incomplete: the lock cannot be had\n",
         kFilesNotStoredExitStatus},
        {"all at once, the pass's reasons first",
         {{b}, {a}, {Stop(backup::PassStop::Kind::kRowsUnreadable, "rows after row 3 unread")}},
         "arcavex: pass incomplete: rows after row 3 unread\n"
         "arcavex: not stored: C:\\PROY\\B.APP: the file changed while it was copied\n"
         "arcavex: stored, durability unknown: C:\\PROY\\A.APP: copied, but the folder could not "
         "be flushed\n",
         kFilesNotStoredExitStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the log of one case out of the next, since the log's
        // name is relative to the working folder.
        testing_support::TempWorkingFolder folder;
        testing_support::RecordingSink sink;
        platform::ErrorManager errors(sink, "ABCError.Log");
        // Logging is switched on because the log is compared as well as the report.
        errors.SetLogging(true);
        std::ostringstream report;

        EXPECT_EQ(ReportPass(c.result, report, errors), c.status);

        EXPECT_EQ(report.str(), c.lines);
        // The log holds the same lines after its date and time.
        std::string logged;
        // With everything stored no line is logged and there may be no file, so the text stays
        // empty and matches the empty report.
        if (folder.Exists("ABCError.Log")) {
            std::istringstream log(folder.ReadFile("ABCError.Log"));
            for (std::string line; std::getline(log, line);) {
                // The marker " --> " is five characters long, so the text starts 5 after its
                // position. The line end that getline took off is put back to match the report.
                logged += line.substr(line.find(" --> ") + 5) + "\n";
            }
        }
        EXPECT_EQ(logged, c.lines);
        // The lines go to the report and the log only; none of them is shown as a message.
        EXPECT_TRUE(sink.shown.empty());
    }
}

}  // namespace
}  // namespace startup
