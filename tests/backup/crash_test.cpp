// `arcavex /BACKUP` killed at any moment: ended as by the power switch (SIGKILL, on Windows
// TerminateProcess) at many moments spread over passes of many changed files. After each kill the
// catalogue is sound and no version is torn; after the next clean pass, over sources changed
// since, nothing of the dead one is left (no temporaries, no journal, no version without its
// history row).
#include "backup/crash_fixture.h"

namespace backup::crash_testing {
namespace {

TEST_F(CrashTest, APassKilledAtAnyMomentLeavesNothingTornAndTheNextPassLeavesNothingBehind) {
    const std::vector<std::string> pass{ARCAVEX_BINARY, "/BACKUP"};
    ChangeEveryFile();
    std::chrono::microseconds kill_window = Timed(pass) * 5 / 4;
    int kills = 0;
    for (int attempt = 0; kills < kKills && attempt < 4 * kKills; ++attempt) {
        SCOPED_TRACE("round " + std::to_string(round_ + 1));
        ChangeEveryFile();
        if (!RunAndKill(pass, kill_window)) continue;
        ++kills;
        ExpectNothingTorn();
        // Sources changed since: the clean pass makes versions of its own, so that one the dead
        // pass named without noting it first would be left without a row, not copied over.
        TouchEveryFile();
        ProgramRun clean(pass[0], {pass[1]}, stderr_);
        ASSERT_EQ(clean.Wait(), 0) << testing_support::ReadWholeFile(stderr_);
        ExpectCleanAfterAPass();
        if (HasFatalFailure()) return;
    }
    EXPECT_GE(kills, kKills);
}

}  // namespace
}  // namespace backup::crash_testing
