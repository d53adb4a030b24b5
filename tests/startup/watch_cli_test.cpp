// The built program's resident mode, "arcavex /WATCH", run beside the test: what it stores
// after saves of every kind, and how it stops. Each test waits for an outcome with a generous
// deadline and never asserts how long anything took (bench/ measures that).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/tables.h"
#include "restore/watched_files.h"
#include "support/catalogue_fixture.h"
#include "support/program_runs.h"
#include "support/temp_working_folder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ProgramRun;
using testing_support::TempWorkingFolder;

// Short enough to keep the suite quick, long enough for a test's writes to fall within it.
constexpr char kQuickSettings[] = "[arcavex]\nWatchSettleMilliseconds=400\n";

// Whether `done` became true before a deadline far beyond any wait the program should need.
bool Eventually(const std::function<bool()>& done,
                std::chrono::milliseconds between = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(between);
    }
    return true;
}

struct Version {
    std::string name;  // HIS:DESTINO
    std::uint32_t size;
};

// A working folder with a backup folder, the catalogue as another program (the window) sees
// it, and a /WATCH running in it.
class WatchFixture {
public:
    explicit WatchFixture(const std::string& ini = kQuickSettings)
        : errors_(sink_, "test.log", [](int) {}), catalogue_(errors_) {
        folder.MakeFolder("BACKUPS");
        folder.MakeFolder("work");
        folder.WriteFile("ARCAVEX.INI", ini);
    }

    std::string PathOf(const std::string& name) const {
        return testing_support::Utf8Of(folder.path() / "work" / name);
    }

    // Writes `bytes` to work/`name` and adds it to the watched files.
    void AddWatched(const std::string& name, const std::string& bytes) {
        folder.WriteFile("work/" + name, bytes);
        Watch(name);
    }
    void Watch(const std::string& name) {
        const catalogue::OpenSet tables{&catalogue_.archivos()};
        restore::AddWatchedFile(catalogue_, PathOf(name));
    }

    void StartWatch() {
        watch_ = std::make_unique<ProgramRun>(ARCAVEX_BINARY, std::vector<std::string>{"/WATCH"},
                                              ".watch-stderr");
        ASSERT_TRUE(watch_->started());
    }

    // The history rows of work/`name`, in key order.
    std::vector<Version> VersionsOf(const std::string& name) {
        catalogue::Historial& historial = catalogue_.historial();
        const catalogue::OpenSet tables{&historial};
        std::vector<Version> versions;
        historial.Set();
        while (!historial.Eof() && historial.Next().ok()) {
            if (platform::UpperCase(historial.HIS.ARCHIVO.view()) ==
                platform::UpperCase(PathOf(name))) {
                versions.push_back({std::string(historial.HIS.DESTINO.view()), historial.HIS.SIZE});
            }
        }
        return versions;
    }

    bool HasVersions(const std::string& name, std::size_t count) {
        return VersionsOf(name).size() == count;
    }

    // The bytes of the version the row names.
    std::string BytesOf(const Version& version) const {
        std::string file = version.name.substr(std::string(".\\BACKUPS\\").size());
        return folder.ReadFile("BACKUPS/" + file);
    }

    std::vector<std::string> TemporariesInBackupFolder() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "BACKUPS")) {
            const std::string name = testing_support::Utf8Of(entry.path().filename());
            if (name.ends_with(".tmp")) found.push_back(name);
        }
        return found;
    }

    std::string StandardError() const { return folder.ReadFile(".watch-stderr"); }

    // Ends the watch (as the power switch would, unless a test stopped it already).
    void EndWatch() {
        if (watch_) watch_->KillIfRunning();
    }

    ProgramRun& watch() { return *watch_; }

    TempWorkingFolder folder;

private:
    testing_support::RecordingSink sink_;
    platform::ErrorManager errors_;
    catalogue::Catalogue catalogue_;
    std::unique_ptr<ProgramRun> watch_;
};

// A save of the whole file as most programs make it, a second later than the last one so that
// its state (size and modification time to the second) is a new one.
void Save(WatchFixture& fixture, const std::string& name, const std::string& bytes) {
    std::this_thread::sleep_for(1100ms);
    fixture.folder.WriteFile("work/" + name, bytes);
}

TEST(WatchCli, AChangeIsStoredOnceTheFileIsQuiet) {
    WatchFixture fixture;
    fixture.AddWatched("VENTAS.APP", "first");
    fixture.StartWatch();
    // At its start it stores what changed while nobody watched.
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("VENTAS.APP", 1); }));
    Save(fixture, "VENTAS.APP", "second state");
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("VENTAS.APP", 2); }));
    const std::vector<Version> versions = fixture.VersionsOf("VENTAS.APP");
    EXPECT_EQ(fixture.BytesOf(versions[1]), "second state");
    fixture.EndWatch();
    // Told by the system, not found by looking.
    EXPECT_EQ(fixture.StandardError(), "");
}

TEST(WatchCli, ASaveInSeveralWritesOrThroughARenameGivesOneVersionOfTheFinalBytes) {
    WatchFixture fixture;
    fixture.AddWatched("PIECES.APP", "old");
    fixture.AddWatched("RENAMED.APP", "old");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] {
        return fixture.HasVersions("PIECES.APP", 1) && fixture.HasVersions("RENAMED.APP", 1);
    }));
    std::this_thread::sleep_for(1100ms);
    {
        // Each write a state of its own, none of them quiet for the settle time.
        std::string bytes;
        for (int piece = 0; piece < 5; ++piece) {
            bytes += "piece " + std::to_string(piece) + ";";
            fixture.folder.WriteFile("work/PIECES.APP", bytes);
            std::this_thread::sleep_for(100ms);
        }
    }
    fixture.folder.WriteFile("work/RENAMED.APP.tmp", "written beside, then renamed over");
    std::filesystem::rename(fixture.folder.path() / "work" / "RENAMED.APP.tmp",
                            fixture.folder.path() / "work" / "RENAMED.APP");
    ASSERT_TRUE(Eventually([&] {
        return fixture.HasVersions("PIECES.APP", 2) && fixture.HasVersions("RENAMED.APP", 2);
    }));
    // Long enough for a store of any earlier state to have shown.
    std::this_thread::sleep_for(1500ms);
    const std::vector<Version> pieces = fixture.VersionsOf("PIECES.APP");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(fixture.BytesOf(pieces[1]), "piece 0;piece 1;piece 2;piece 3;piece 4;");
    const std::vector<Version> renamed = fixture.VersionsOf("RENAMED.APP");
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(fixture.BytesOf(renamed[1]), "written beside, then renamed over");
    fixture.EndWatch();
}

TEST(WatchCli, SavesAFewSecondsApartWithinAMinuteEachKeepTheirVersion) {
    WatchFixture fixture;
    fixture.AddWatched("DIA.DCT", "state 0");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("DIA.DCT", 1); }));
    for (int save = 1; save <= 3; ++save) {
        Save(fixture, "DIA.DCT", "state " + std::to_string(save));
        ASSERT_TRUE(Eventually(
            [&] { return fixture.HasVersions("DIA.DCT", static_cast<std::size_t>(save) + 1); }));
    }
    const std::vector<Version> versions = fixture.VersionsOf("DIA.DCT");
    ASSERT_EQ(versions.size(), 4u);
    std::vector<std::string> kept(versions.size());
    std::transform(versions.begin(), versions.end(), kept.begin(),
                   [&](const Version& version) { return fixture.BytesOf(version); });
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"state 0", "state 1", "state 2", "state 3"}));
    fixture.EndWatch();
}

TEST(WatchCli, AFileAddedWhileItRunsIsWatched) {
    WatchFixture fixture;
    fixture.StartWatch();
    // The claim is taken before the first pass.
    ASSERT_TRUE(Eventually([&] { return fixture.folder.Exists("BACKUPS/ARCHIVOS.TPS"); }));
    fixture.AddWatched("NUEVO.APP", "added later");
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("NUEVO.APP", 1); }));
    Save(fixture, "NUEVO.APP", "and changed");
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("NUEVO.APP", 2); }));
    EXPECT_EQ(fixture.BytesOf(fixture.VersionsOf("NUEVO.APP")[1]), "and changed");
    fixture.EndWatch();
}

TEST(WatchCli, ABackupPassBesideItGivesNoSecondRowOfAState) {
    WatchFixture fixture("[arcavex]\nWatchSettleMilliseconds=1500\n");
    fixture.AddWatched("VENTAS.APP", "first");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("VENTAS.APP", 1); }));
    Save(fixture, "VENTAS.APP", "changed, then stored by both");
    {
        ProgramRun pass(ARCAVEX_BINARY, {"/BACKUP"}, ".backup-stderr");
        ASSERT_TRUE(pass.started());
        EXPECT_EQ(pass.Wait(), 0);
    }
    EXPECT_EQ(fixture.VersionsOf("VENTAS.APP").size(), 2u);
    // Past the watch's settle time: it found the file stored already.
    std::this_thread::sleep_for(2500ms);
    const std::vector<Version> versions = fixture.VersionsOf("VENTAS.APP");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_NE(versions[0].name, versions[1].name);
    EXPECT_EQ(fixture.BytesOf(versions[1]), "changed, then stored by both");
    fixture.EndWatch();
}

TEST(WatchCli, PollingForcedBySettingSeesAChangeAndSaysSoOnce) {
    WatchFixture fixture(
        "[arcavex]\nWatchSettleMilliseconds=200\nWatchPollMilliseconds=200\nWatchPolling=Yes\n");
    fixture.AddWatched("SONDEO.APP", "first");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("SONDEO.APP", 1); }));
    Save(fixture, "SONDEO.APP", "seen by looking");
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("SONDEO.APP", 2); }));
    EXPECT_EQ(fixture.BytesOf(fixture.VersionsOf("SONDEO.APP")[1]), "seen by looking");
    fixture.AddWatched("LUEGO.APP", "added later");
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("LUEGO.APP", 1); }));
    fixture.EndWatch();
    const std::string said = fixture.StandardError();
    EXPECT_NE(said.find("change notification cannot be trusted (WatchPolling=Yes"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("change notification"), said.rfind("change notification")) << said;
}

TEST(WatchCli, ASecondWatchIsRefusedAndNamesTheFirst) {
    WatchFixture fixture;
    fixture.AddWatched("VENTAS.APP", "first");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("VENTAS.APP", 1); }));
    int status = -1;
    {
        ProgramRun second(ARCAVEX_BINARY, {"/WATCH"}, ".second-stderr");
        ASSERT_TRUE(second.started());
        status = second.Wait();
    }
    EXPECT_EQ(status, 4);
    const std::string said = fixture.folder.ReadFile(".second-stderr");
    EXPECT_NE(said.find("/WATCH does not start: already watched by "), std::string::npos) << said;
    EXPECT_NE(said.find("): watching for changes"), std::string::npos) << said;
    EXPECT_NE(fixture.folder.ReadFile("ABCError.Log").find("already watched by"),
              std::string::npos);
    fixture.EndWatch();
}

#ifndef _WIN32
TEST(WatchCli, AWatchedFileKeptAsALinkIsStoredWhenTheFileItLeadsToChanges) {
    WatchFixture fixture;
    fixture.folder.WriteFile("elsewhere/REAL.APP", "first");
    std::filesystem::create_symlink(fixture.folder.path() / "elsewhere" / "REAL.APP",
                                    fixture.folder.path() / "work" / "LINKED.APP");
    // Watched as the link, which is what the user chose.
    fixture.Watch("LINKED.APP");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("LINKED.APP", 1); }));
    std::this_thread::sleep_for(1100ms);
    fixture.folder.WriteFile("elsewhere/REAL.APP", "changed through the link's file");
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("LINKED.APP", 2); }));
    EXPECT_EQ(fixture.BytesOf(fixture.VersionsOf("LINKED.APP")[1]),
              "changed through the link's file");
    fixture.EndWatch();
}

TEST(WatchCli, ATermDuringALongCopyEndsItCleanlyWithStatusZero) {
    WatchFixture fixture;
    fixture.AddWatched("GRANDE.APP", "small");
    fixture.StartWatch();
    ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("GRANDE.APP", 1); }));
    std::this_thread::sleep_for(1100ms);
    const std::string large(std::size_t{256} << 20, 'x');
    // Renamed into place whole, so that the copy never meets it half written.
    fixture.folder.WriteFile("work/GRANDE.APP.new", large);
    std::filesystem::rename(fixture.folder.path() / "work" / "GRANDE.APP.new",
                            fixture.folder.path() / "work" / "GRANDE.APP");
    // Looked for often, as the copy is over in a moment.
    ASSERT_TRUE(Eventually([&] { return !fixture.TemporariesInBackupFolder().empty(); }, 1ms));
    fixture.watch().AskToStop();
    EXPECT_EQ(fixture.watch().Wait(), 0);
    EXPECT_EQ(fixture.TemporariesInBackupFolder(), std::vector<std::string>{});
    // The copy in hand was finished: its version holds the whole file.
    const std::vector<Version> versions = fixture.VersionsOf("GRANDE.APP");
    ASSERT_EQ(versions.size(), 2u) << fixture.StandardError();
    EXPECT_EQ(versions[1].size, large.size());
    EXPECT_EQ(
        std::filesystem::file_size(fixture.folder.path() / "BACKUPS" / versions[1].name.substr(10)),
        large.size());
}

TEST(WatchCli, AnIdleWatchStopsOnTermAndInterruptWithStatusZero) {
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "SIGINT" : "SIGTERM");
        WatchFixture fixture;
        fixture.AddWatched("VENTAS.APP", "first");
        fixture.StartWatch();
        ASSERT_TRUE(Eventually([&] { return fixture.HasVersions("VENTAS.APP", 1); }));
        if (interrupt) {
            fixture.watch().AskToInterrupt();
        } else {
            fixture.watch().AskToStop();
        }
        EXPECT_EQ(fixture.watch().Wait(), 0);
    }
}
#endif

}  // namespace
