// The check of the backup folder: the content hash each version gets while it is copied,
// reckoned apart from the copy's own hashing; each kind of damage found on a line of its own
// with nothing changed; a clean folder; the first hash of a version stored before hashes.
#include "backup/verify.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "restore/restore.h"
#include "support/other_process_lock.h"
#include "support/working_catalogue.h"

namespace backup {
namespace {

using testing_support::HistoryRow;
using testing_support::Local;
using testing_support::Stored;
using testing_support::WorkingCatalogueTest;

// The hash of `bytes` by the library's one-shot call, as `xxhsum -H2` writes it.
std::string OneShotHash(const std::string& bytes) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    std::string text;
    for (const unsigned char byte : canonical.digest) {
        static constexpr char kDigits[] = "0123456789abcdef";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// A text of `size` bytes that differs from place to place, so that a flipped byte anywhere
// makes other bytes.
std::string Varied(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned value = seed;
    for (char& byte : bytes) {
        value = value * 1103515245u + 12345u;
        byte = static_cast<char>(value >> 16);
    }
    return bytes;
}

class VerifyTest : public WorkingCatalogueTest {
protected:
    // Watches a file with `bytes` and stores its version through an unattended pass.
    void StoreVersions(const std::map<std::string, std::string>& watched) {
        int minute = 0;
        for (const auto& [name, bytes] : watched) {
            folder().WriteFile("proy/" + name, bytes, Local(2026, 3, 1, 10, minute++, 0));
            Watch(CataloguePath("proy/" + name));
        }
        const PassResult result = RunUnattendedBackup(catalogue(), files());
        ASSERT_TRUE(result.AllStored());
    }

    // Every hash the catalogue keeps, as "DESTINO SIZE HASH", read with SQLite itself.
    std::vector<std::string> KeptHashes() const {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        const std::string file = (folder().path() / "backups" / "HISTORIAL_NUEVO.TPS").string();
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file;
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT DESTINO, SIZE, HASH FROM HUELLAS ORDER BY DESTINO", -1,
                               &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                rows.push_back(
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) +
                    " " + std::to_string(sqlite3_column_int64(statement, 1)) + " " +
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    // The version files' bytes by name.
    std::map<std::string, std::string> VersionBytes() const {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : std::filesystem::directory_iterator(folder().path() / "backups")) {
            const std::string name = entry.path().filename().string();
            if (name.find(".TPS") == std::string::npos && name[0] != '.') {
                bytes[name] = folder().ReadFile("backups/" + name);
            }
        }
        return bytes;
    }

    // "DESTINO SIZE HASH" as the catalogue should keep it for the version file `name`.
    std::string HashLine(const std::string& name) const {
        const std::string bytes = folder().ReadFile("backups/" + name);
        return ".\\BACKUPS\\" + name + " " + std::to_string(bytes.size()) + " " +
               OneShotHash(bytes);
    }
};

TEST_F(VerifyTest, EachVersionKeepsTheHashOfItsBytesTakenWhileItWasCopied) {
    // Empty, a few bytes, and one past several of the copy's buffers and progress steps.
    StoreVersions({{"EMPTY.DAT", ""}, {"SMALL.TXT", "hello"}, {"LARGE.BIN", Varied(9u << 20, 7)}});

    EXPECT_EQ(KeptHashes(), (std::vector<std::string>{HashLine("260301-1000-EMPTY.DAT"),
                                                      HashLine("260301-1001-LARGE.BIN"),
                                                      HashLine("260301-1002-SMALL.TXT")}));
    EXPECT_EQ(OneShotHash("hello"), "b5e9c1ad071b3e7fc779cfaa5e523818");  // xxhsum -H2's
#ifndef _WIN32
    // And as Debian's own tool reckons it (scripts/install-deps.sh test installs it).
    const std::string large = (folder().path() / "backups" / "260301-1001-LARGE.BIN").string();
    FILE* tool = popen(("xxhsum -H2 '" + large + "'").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, tool) != nullptr;
    EXPECT_EQ(pclose(tool), 0) << "xxhsum missing?";
    ASSERT_TRUE(read);
    const std::string kept = KeptHashes().at(1);  // LARGE.BIN's, as its copy took it
    EXPECT_EQ(std::string(line).substr(0, 32), kept.substr(kept.size() - 32));
#endif
}

TEST_F(VerifyTest, ACleanFolderHasNoProblemAndChangesNothing) {
    StoreVersions({{"A.TXT", "first"}, {"B.TXT", Varied(300'000, 1)}});
    const auto bytes = VersionBytes();
    const auto hashes = KeptHashes();
    const auto history = History();

    const VerifyResult result = VerifyBackupFolder(catalogue(), files());

    EXPECT_TRUE(result.AllGood());
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.rows_checked, 2);
    EXPECT_EQ(result.hashes_recorded, 0);
    EXPECT_EQ(VersionBytes(), bytes);
    EXPECT_EQ(KeptHashes(), hashes);
    EXPECT_EQ(History(), history);
    EXPECT_TRUE(messages().shown.empty());
}

TEST_F(VerifyTest, EachDamageIsOneProblemOfItsOwnAndNothingChanges) {
    StoreVersions({{"FLIPPED.BIN", Varied(200'000, 2)},
                   {"GONE.TXT", "gone"},
                   {"SHORT.TXT", "longer than it will be"},
                   {"SOUND.TXT", "sound"}});
    const std::string flipped = "260301-1000-FLIPPED.BIN";
    std::string damaged = folder().ReadFile("backups/" + flipped);
    damaged[123'456] = static_cast<char>(damaged[123'456] ^ 0x01);
    const auto when = folder().Modified("backups/" + flipped);
    folder().WriteFile("backups/" + flipped, damaged, when);  // same size and time
    std::filesystem::remove(folder().path() / "backups" / "260301-1001-GONE.TXT");
    folder().WriteFile("backups/260301-1002-SHORT.TXT", "longer");
    folder().WriteFile("backups/250101-0900-STRAY.TXT", "no row names me");
    const auto bytes = VersionBytes();
    const auto hashes = KeptHashes();
    const auto history = History();

    const VerifyResult result = VerifyBackupFolder(catalogue(), files());

    ASSERT_EQ(result.problems.size(), 4u);
    const struct {
        VersionProblemKind kind;
        std::string version;
        std::string watched;
    } expected[] = {
        {VersionProblemKind::kWrongContent, ".\\BACKUPS\\" + flipped, "proy/FLIPPED.BIN"},
        {VersionProblemKind::kMissing, ".\\BACKUPS\\260301-1001-GONE.TXT", "proy/GONE.TXT"},
        {VersionProblemKind::kWrongSize, ".\\BACKUPS\\260301-1002-SHORT.TXT", "proy/SHORT.TXT"},
        {VersionProblemKind::kWithoutRow, ".\\BACKUPS\\250101-0900-STRAY.TXT", ""},
    };
    for (std::size_t i = 0; i < result.problems.size(); ++i) {
        SCOPED_TRACE(expected[i].version);
        EXPECT_EQ(result.problems[i].kind, expected[i].kind);
        EXPECT_EQ(result.problems[i].version, expected[i].version);
        EXPECT_EQ(result.problems[i].source_path,
                  expected[i].watched.empty() ? "" : CataloguePath(expected[i].watched));
        EXPECT_FALSE(result.problems[i].detail.empty());
    }
    EXPECT_EQ(result.rows_checked, 4);
    EXPECT_FALSE(result.AllGood());
    EXPECT_EQ(VersionBytes(), bytes);
    EXPECT_EQ(KeptHashes(), hashes);
    EXPECT_EQ(History(), history);
}

TEST_F(VerifyTest, AVersionStoredBeforeHashesGetsItsHashAtItsFirstCheck) {
    const auto modified = Local(2020, 5, 6, 7, 8, 0);
    const std::string path = CataloguePath("proy/OLD.APP");
    const std::string version = ".\\BACKUPS\\200506-0708-OLD.APP";
    folder().WriteFile("backups/200506-0708-OLD.APP", "kept for years", modified);
    AddHistoryRow({path, version, 14, modified.date, Stored(modified)});
    // A version of the wrong size gets no hash: its bytes are not those its row says.
    folder().WriteFile("backups/200506-0709-CUT.APP", "cut", modified);
    AddHistoryRow({CataloguePath("proy/CUT.APP"), ".\\BACKUPS\\200506-0709-CUT.APP", 30,
                   modified.date, Stored(modified)});

    const VerifyResult first = VerifyBackupFolder(catalogue(), files());
    EXPECT_EQ(first.hashes_recorded, 1);
    ASSERT_EQ(first.problems.size(), 1u);
    EXPECT_EQ(first.problems[0].kind, VersionProblemKind::kWrongSize);
    EXPECT_EQ(KeptHashes(), std::vector<std::string>{HashLine("200506-0708-OLD.APP")});

    const VerifyResult second = VerifyBackupFolder(catalogue(), files());
    EXPECT_EQ(second.hashes_recorded, 0);
    EXPECT_EQ(second.problems.size(), 1u);

    // From then on a change of its bytes is found.
    folder().WriteFile("backups/200506-0708-OLD.APP", "KEPT for years", modified);
    const VerifyResult third = VerifyBackupFolder(catalogue(), files());
    ASSERT_EQ(third.problems.size(), 2u);
    EXPECT_EQ(third.problems[0].kind, VersionProblemKind::kWrongContent);
    EXPECT_EQ(third.problems[0].version, version);
}

TEST_F(VerifyTest, AVersionCopiedAgainUnderItsNameKeepsTheHashOfItsNewBytes) {
    StoreVersions({{"SAME.TXT", "same state"}});
    const std::string version = "260301-1000-SAME.TXT";
    // Bytes put there by hand; "Copia TODO" copies the unchanged file over them.
    folder().WriteFile("backups/" + version, "other bytes", Local(2026, 3, 1, 10, 0, 0));
    HoldOpenAsMainWindow();
    RunBackupPass(catalogue(), files(), true);

    EXPECT_EQ(folder().ReadFile("backups/" + version), "same state");
    EXPECT_EQ(KeptHashes(), std::vector<std::string>{HashLine(version)});
    EXPECT_TRUE(VerifyBackupFolder(catalogue(), files()).AllGood());
}

// Outside a pass: the version a restore keeps of the state it overwrites has its hash from its
// copy, and a pruning of the window lets go of the hashes of the versions it deletes, so that a
// name used again later never meets the hash of other bytes.
TEST_F(VerifyTest, ARestoresCopyKeepsItsHashAndAPruningLetsGoOfThePrunedOnes) {
    StoreVersions({{"WORK.TXT", "first"}});
    folder().WriteFile("proy/WORK.TXT", "second state", Local(2026, 3, 1, 11, 0, 0));
    ASSERT_TRUE(RunUnattendedBackup(catalogue(), files()).AllStored());
    // The day's work, never stored, then an older version restored over it.
    folder().WriteFile("proy/WORK.TXT", "unsaved work", Local(2026, 3, 1, 12, 0, 0));
    HoldOpenAsMainWindow();
    ASSERT_TRUE(restore::RestoreAllFiles(catalogue(), files()).AllDone());
    EXPECT_EQ(KeptHashes(), (std::vector<std::string>{HashLine("260301-1000-WORK.TXT"),
                                                      HashLine("260301-1100-WORK.TXT"),
                                                      HashLine("260301-1200-WORK.TXT")}));
    const VerifyResult checked = VerifyBackupFolder(catalogue(), files());
    EXPECT_TRUE(checked.AllGood());
    EXPECT_EQ(checked.hashes_recorded, 0);

    StoreLimit(1);
    ASSERT_TRUE(PruneAllVersions(catalogue(), files()).ok());
    // Kept: the version of the state the watched file's row records, which the restore put back.
    EXPECT_FALSE(folder().Exists("backups/260301-1000-WORK.TXT"));
    EXPECT_FALSE(folder().Exists("backups/260301-1200-WORK.TXT"));
    EXPECT_EQ(KeptHashes(), std::vector<std::string>{HashLine("260301-1100-WORK.TXT")});
}

TEST_F(VerifyTest, TheCheckWaitsForAnotherOperationOnTheFolderAndReadsNothingWhenTheWaitStops) {
    StoreVersions({{"A.TXT", "a"}});
    testing_support::OtherProcessLock other;
    ASSERT_TRUE(other.held());
    bool waited = false;
    const VerifyResult result = VerifyBackupFolder(catalogue(), files(), [&](const Progress& p) {
        EXPECT_TRUE(p.waiting_for_lock) << "read while another operation held the folder";
        waited = true;
        p.StopWaiting();
    });
    EXPECT_TRUE(waited);
    EXPECT_FALSE(result.unfinished.ok());
    EXPECT_NE(result.unfinished.message().find("lock_holder_tool"), std::string::npos)
        << result.unfinished.message();
    EXPECT_EQ(result.rows_checked, 0);
    EXPECT_FALSE(result.AllGood());
}

TEST_F(VerifyTest, ProgressNamesEachVersionAsItIsChecked) {
    StoreVersions({{"A.TXT", "a"}, {"B.TXT", "b"}});
    std::vector<std::string> told;
    std::int64_t last_done = -1;
    VerifyBackupFolder(catalogue(), files(), [&](const Progress& progress) {
        EXPECT_EQ(progress.files_to_examine, 2);
        last_done = progress.files_done;
        if (!progress.copying.empty()) told.emplace_back(progress.copying);
    });
    EXPECT_EQ(last_done, 2);
    EXPECT_EQ(told, (std::vector<std::string>{".\\BACKUPS\\260301-1000-A.TXT",
                                              ".\\BACKUPS\\260301-1001-B.TXT"}));
}

}  // namespace
}  // namespace backup
