/*
 * Checks how messages are filled in, shown, logged, held back and, when fatal, end the program.
 * Apart from the test of Fill, each test gives an ErrorManager a RecordingSink that keeps what
 * would have been shown. Tests that throw also pass a callback in place of the program's end, so a
 * fatal Throw comes back and its effects can be read. The log's name is relative, so a
 * TempWorkingFolder has to exist before the first message that may be logged.
 */
#include "platform/error_manager.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/catalogue_fixture.h"
#include "support/temp_working_folder.h"

namespace platform {
namespace {

using testing_support::RecordingSink;
using testing_support::TempWorkingFolder;

// At "%FileErrorCode" the names "File", "FileError" and "FileErrorCode" all fit, and the longest
// has to win to give "26". Taking "File" first would give "ArchivosErrorCode".
TEST(ErrorManager, FillsPlaceholdersByTheLongestFieldName) {
    const MessageFields fields{{"File", "Archivos"},
                               {"FileError", "bad page"},
                               {"FileErrorCode", "26"},
                               {"Error", "Invalid"},
                               {"ErrorCode", "47"}};
    EXPECT_EQ(ErrorManager::Fill("%File|%ErrorCode - %Error|%FileErrorCode - %FileError|", fields),
              "Archivos|47 - Invalid|26 - bad page|");
    // A percent sign that starts no known field name is ordinary text and stays, as in "% of" and
    // "%Unknown".
    EXPECT_EQ(ErrorManager::Fill("100% of %Unknown", fields), "100% of %Unknown");
}

TEST(ErrorManager, ANoticeIsShownAndWorkGoesOn) {
    TempWorkingFolder folder;
    RecordingSink sink;
    int ended = 0;
    ErrorManager errors(sink, "ABCError.Log", [&](int) { ++ended; });
    EXPECT_EQ(errors.Throw(MessageId::kAccessDenied, {{"File", "config"}}), MessageLevel::kNotice);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].title, "Access Denied");
    EXPECT_EQ(sink.shown[0].text, "Could not get write access to config so trying read-only.");
    EXPECT_EQ(ended, 0);
    // Logging was not switched on, so not even an empty log file may appear.
    EXPECT_FALSE(folder.Exists("ABCError.Log"));
}

TEST(ErrorManager, AFatalMessageGetsItsSuffixAndEndsTheProgram) {
    TempWorkingFolder folder;
    RecordingSink sink;
    std::vector<int> ended;
    ErrorManager errors(sink, "ABCError.Log", [&](int status) { ended.push_back(status); });
    errors.Throw(MessageId::kOpenFailed, {{"File", "Historial"}, {"ErrorText", "disk error"}});
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text,
              "File Historial could not be opened.  Error: disk error.  Press OK to end this "
              "application");
    EXPECT_EQ(ended, std::vector<int>{kFatalExitStatus});
}

TEST(ErrorManager, SilentAndLoggingWriteOneLinePerMessageAndShowNothing) {
    TempWorkingFolder folder;
    RecordingSink sink;
    int ended = 0;
    ErrorManager errors(sink, "ABCError.Log", [&](int) { ++ended; });
    errors.SetSilent(true);
    errors.SetLogging(true);
    errors.Throw(MessageId::kInvalidKey, {{"File", "Archivos"}});
    errors.Throw(MessageId::kCreateFailed, {{"File", "config"}, {"ErrorText", "no folder"}});
    EXPECT_TRUE(sink.shown.empty());
    // Of the two messages only kCreateFailed is fatal, and being silent does not keep it from
    // ending the program.
    EXPECT_EQ(ended, 1);
    const std::string log = folder.ReadFile("ABCError.Log");
    // regex_match has to match the whole log, so a third line, or the "Press OK" suffix on the
    // fatal message, would fail here.
    EXPECT_TRUE(std::regex_match(
        log, std::regex("\\d{4}/\\d\\d/\\d\\d@\\d\\d:\\d\\d:\\d\\d --> Archivos key file is "
                        "invalid\\. Key must be rebuilt\\.\n"
                        "\\d{4}/\\d\\d/\\d\\d@\\d\\d:\\d\\d:\\d\\d --> Error: \\(no folder\\) "
                        "creating config\\.\n")))
        << log;
}

TEST(ErrorManager, HeldNoticesAreLoggedAtOnceAndShownWhenTheLastHoldEnds) {
    TempWorkingFolder folder;
    RecordingSink sink;
    ErrorManager errors(sink, "ABCError.Log", [](int) {});
    errors.SetLogging(true);
    {
        const NoticesHeld outer(errors);
        {
            const NoticesHeld inner(errors);
            errors.Throw(MessageId::kInvalidKey, {{"File", "Archivos"}});
        }
        errors.Throw(MessageId::kAccessDenied, {{"File", "config"}});
        // The inner hold is over but the outer one is not: holds nest, and only the end of the
        // last one shows the notices.
        EXPECT_TRUE(sink.shown.empty());
        EXPECT_NE(folder.ReadFile("ABCError.Log").find("Could not get write access"),
                  std::string::npos);
    }
    EXPECT_EQ(sink.Titles(), (std::vector<std::string>{"Invalid Key", "Access Denied"}));
    errors.ReleaseNotices();  // one release too many holds nothing afterwards
    errors.Throw(MessageId::kInvalidKey, {{"File", "Historial"}});
    EXPECT_EQ(sink.shown.size(), 3u);
}

TEST(ErrorManager, AFatalMessageWhileNoticesAreHeldShowsThemFirst) {
    TempWorkingFolder folder;
    RecordingSink sink;
    std::vector<int> ended;
    ErrorManager errors(sink, "ABCError.Log", [&](int status) { ended.push_back(status); });
    // This hold is still alive when the fatal message comes, so the notice cannot be waiting for
    // its release: the fatal Throw itself has to show it first.
    const NoticesHeld held(errors);
    errors.Throw(MessageId::kInvalidKey, {{"File", "Archivos"}});
    errors.Throw(MessageId::kOpenFailed, {{"File", "Historial"}, {"ErrorText", "disk error"}});
    EXPECT_EQ(sink.Titles(), (std::vector<std::string>{"Invalid Key", "File Access Error"}));
    EXPECT_EQ(ended, std::vector<int>{kFatalExitStatus});
}

TEST(ErrorManager, RemembersTheCurrentProcedure) {
    RecordingSink sink;
    ErrorManager errors(sink, "ABCError.Log");
    EXPECT_EQ(errors.SetProcedure("Main"), "");
    EXPECT_EQ(errors.SetProcedure("confirmar"), "Main");
    EXPECT_EQ(errors.procedure(), "confirmar");
}

}  // namespace
}  // namespace platform
