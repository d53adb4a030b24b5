// The backup folder's operations lock against another process that holds it: the wait is a
// loop of tries that tells its caller at every try who holds the lock, ends with the lock once
// the other process lets go, and ends without it when the caller gives up. The lock file, the
// journal and the sweep never reach outside the folder.
#include "platform/operation_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "support/lock_holder.h"
#include "support/other_process_lock.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::OtherProcessLock;
using testing_support::TempWorkingFolder;

// The folder is written with backslashes and in capitals, while the tests create "backups"; taking
// the lock therefore also relies on the name being resolved to the real folder.
constexpr char kFolder[] = ".\\BACKUPS\\";
constexpr char kDoing[] = "backup pass";

// Whether a lock over the whole lock file could be taken now by someone else.
bool FreeForAnother() { return testing_support::WholeFileLockIsFree("backups/.arcavex.lock"); }

// A wait that never gives up, counting its tries.
WaitNotice Counting(int& told) {
    // The result holds `told` by reference, so the counter must outlive the wait. Returning true
    // asks for another try.
    return [&told](const std::string&) {
        ++told;
        return true;
    };
}

// What the lock file says once the holder has named itself, waiting for that at most 10 s.
std::string AwaitWords(const TempWorkingFolder& folder) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string words;
    // An empty file means that the holder has not written yet. Past the deadline the empty words
    // are returned, so the caller's checks fail instead of the test hanging.
    while ((words = folder.ReadFile("backups/.arcavex.lock")).empty() &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return words;
}

TEST(OperationLock, AFreeLockIsTakenWithoutWaitingAndSaysWhoHoldsItOnceHeldForAMoment) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    int told = 0;
    {
        // The clock is read before Take, so the time measured can only be longer than the lock was
        // held, and a check for a minimum cannot fail by chance.
        const auto taken_at = std::chrono::steady_clock::now();
        const auto lock = OperationLock::Take(kFolder, kDoing, Counting(told));
        EXPECT_TRUE(lock->held());
        // A free lock is taken at the first try, and the notice is called only when there is
        // someone to wait for.
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(FreeForAnother());
        const std::string words = AwaitWords(folder);
        // The words may not appear sooner than kHolderWordsDelay: a lock held more briefly writes
        // nothing, as the next test shows.
        EXPECT_GE(std::chrono::steady_clock::now() - taken_at, kHolderWordsDelay);
        EXPECT_NE(words.find("(process " + std::to_string(internal::CurrentProcessId()) + " on " +
                             internal::HostName() + ", since "),
                  std::string::npos)
            << words;
        EXPECT_TRUE(words.ends_with("): backup pass")) << words;
    }
    // Words that would name a holder that is gone go with the lock.
    EXPECT_EQ(folder.ReadFile("backups/.arcavex.lock"), "");
}

TEST(OperationLock, ALockHeldOnlyAMomentLeavesItsFileAsItWas) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    // A file as an earlier holder that died left it: its words stay, and so does its time.
    folder.WriteFile("backups/.arcavex.lock", "arcavex (process 7 on PC, since x): pass");
    const fs::path lock_file = folder.path() / "backups" / ".arcavex.lock";
    // Moved back an hour, so that even a write of the same words would change the time.
    const fs::file_time_type written = fs::last_write_time(lock_file) - std::chrono::hours(1);
    fs::last_write_time(lock_file, written);
    int told = 0;
    // The lock is a temporary object and is released at the end of this statement, before its
    // words are due. Neither taking it nor letting it go may then touch the file.
    EXPECT_TRUE(OperationLock::Take(kFolder, kDoing, Counting(told))->held());
    EXPECT_EQ(folder.ReadFile("backups/.arcavex.lock"), "arcavex (process 7 on PC, since x): pass");
    EXPECT_EQ(fs::last_write_time(lock_file), written);
}

TEST(OperationLock, AWaitForAnotherProcessTellsItsHolderAtEveryTryAndEndsWithTheLockOnceItLetsGo) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    OtherProcessLock other;
    ASSERT_TRUE(other.held());
    constexpr int kTriesBeforeRelease = 4;
    int told = 0;
    bool other_still_held = true;
    std::vector<std::string> holders;
    // Called once for each failed try. The fourth call releases the other process's lock and still
    // asks to go on, so the next try succeeds and `told` stays at 4.
    const auto lock = OperationLock::Take(kFolder, kDoing, [&](const std::string& holder) {
        // Still the other's while this waits: nobody else could take it either.
        other_still_held = other_still_held && !FreeForAnother();
        holders.push_back(holder);
        if (++told == kTriesBeforeRelease) other.Release();
        return true;
    });
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(told, kTriesBeforeRelease);
    EXPECT_TRUE(other_still_held);
    EXPECT_FALSE(FreeForAnother());
    // With no holders the loop below would check nothing and pass.
    ASSERT_FALSE(holders.empty());
    // The holder wrote its words before it said it held the lock.
    for (const std::string& holder : holders) {
        EXPECT_NE(holder.find("lock_holder_tool"), std::string::npos) << holder;
        EXPECT_TRUE(holder.ends_with(std::string("): ") + testing_support::kLockHolderDoing))
            << holder;
    }
}

TEST(OperationLock, AWaitGivenUpTakesNoLockAndNamesTheHolder) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    OtherProcessLock other;
    ASSERT_TRUE(other.held());
    int told = 0;
    // The notice gives true at the first and second try and false at the third, which ends the
    // wait with `told` at 3.
    const auto lock =
        OperationLock::Take(kFolder, kDoing, [&told](const std::string&) { return ++told < 3; });
    EXPECT_EQ(told, 3);
    // Take returns an object even without the lock, so a caller has to ask held() before it goes
    // on; refusal() then says why and who has it.
    EXPECT_FALSE(lock->held());
    EXPECT_EQ(lock->refusal().kind(), StatusKind::kBusy);
    EXPECT_NE(lock->refusal().message().find("lock_holder_tool"), std::string::npos)
        << lock->refusal().message();
    EXPECT_FALSE(FreeForAnother());  // still the other's
}

TEST(OperationLock, TheLockGoesWithItsHolder) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    // Nothing keeps the result, so this lock is gone when the statement ends. The empty notice is
    // accepted for a lock that is free.
    OperationLock::Take(kFolder, kDoing, {});
    int told = 0;
    // Any wait here would count at least one try, so `told` at 0 shows that the first lock was
    // really let go.
    const auto lock = OperationLock::Take(kFolder, kDoing, Counting(told));
    EXPECT_TRUE(lock->held());
    EXPECT_EQ(told, 0);
}

TEST(OperationLock, TheHoldersWordsAreOneLineOfPrintableText) {
    // Each control character becomes one "?": the escape, the tab and the delete character in the
    // fourth case give three, while the printable "[2J" stays. Text over kMostHolderBytes is cut,
    // here by 50 bytes.
    const struct {
        const char* name;
        std::string text;
        std::string holder;
    } kCases[] = {
        {"as written", "arcavex (process 7 on PC, since x): pass",
         "arcavex (process 7 on PC, since x): pass"},
        {"nothing", "", ""},
        {"the first line only", "first\nsecond", "first"},
        {"control characters shown as ?", "a\x1b[2Jb\tc\x7f", "a?[2Jb?c?"},
        {"cut at the most", std::string(kMostHolderBytes + 50, 'x'),
         std::string(kMostHolderBytes, 'x')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HolderFromLockText(c.text), c.holder);
    }
}

TEST(IntentJournal, AppendingToAKeptJournalKeepsItsRecordsAndDropsATornTail) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    {
        // The journal's file stays when its object goes, since only Remove deletes it; that is how
        // the records reach the next journal.
        IntentJournal left(kFolder);
        ASSERT_TRUE(left.Append({"versions", "A", "B"}).ok());
        ASSERT_TRUE(left.Append({"deletions", "C"}).ok());
    }
    // A record torn by a crash while it was written.
    const std::string whole = folder.ReadFile("backups/.arcavex.journal");
    // The tail starts right after the last whole record and breaks off in the middle of a word.
    folder.WriteFile("backups/.arcavex.journal", whole + "2\n9:versi");
    IntentJournal next(kFolder);
    EXPECT_EQ(next.LeftBehind(),
              (std::vector<IntentJournal::Record>{{"versions", "A", "B"}, {"deletions", "C"}}));
    // The new record has to begin where the torn tail began. Written after the tail, it would be
    // read as part of the broken record and be lost.
    ASSERT_TRUE(next.Append({"deletions", "D"}).ok());
    // A fresh journal reads the file again, so this checks what is on disk and not what `next`
    // remembers.
    EXPECT_EQ(IntentJournal(kFolder).LeftBehind(),
              (std::vector<IntentJournal::Record>{
                  {"versions", "A", "B"}, {"deletions", "C"}, {"deletions", "D"}}));
}

TEST(CopyTemporaries, OnlyNamesOfACopysTemporaryWithThePrefixGo) {
    const std::string prefix = CopyTemporaryPrefix();
    const std::string hex16 = "0123456789abcdef";
    // Only the first row's file may go. A name must have the journal's prefix, then exactly 16
    // hexadecimal digits, then ".tmp": "0123" is too short, a last "g" is no such digit, and
    // "xtmp" has the right length but the wrong characters. The prefix itself must be that of a
    // copy, so an empty or shorter one, which would match more files, removes nothing.
    const struct {
        const char* name;
        std::string prefix;  // as a journal says it
        std::string file;
        bool removed;
    } kCases[] = {
        {"a copy's temporary", prefix, prefix + hex16 + ".tmp", true},
        {"another process's copy", ".arcavex-1-copy00000000-", prefix + hex16 + ".tmp", false},
        {"without .tmp", prefix, prefix + hex16, false},
        {"another ending", prefix, prefix + hex16 + ".tmpx", false},
        {"another ending as long", prefix, prefix + hex16 + "xtmp", false},
        {"too short a random part", prefix, prefix + "0123.tmp", false},
        {"not hexadecimal", prefix, prefix + "0123456789abcdeg.tmp", false},
        {"the prefix alone", prefix, prefix + ".tmp", false},
        {"an empty prefix", "", prefix + hex16 + ".tmp", false},
        {"a prefix of every temporary", ".arcavex-", prefix + hex16 + ".tmp", false},
        {"a prefix not ours", "work", "work" + hex16 + ".tmp", false},
        {"a prefix with a folder", "../" + prefix, prefix + hex16 + ".tmp", false},
        {"another temporary of the process", TemporaryNamePrefix(),
         TemporaryNamePrefix() + hex16 + ".tmp", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        // Each case has a folder of its own with this one file, so no case sees what another left.
        folder.WriteFile(c.file, "x");
        RemoveCopyTemporaries(folder.path().string(), c.prefix);
        EXPECT_EQ(!fs::exists(folder.path() / c.file), c.removed);
    }
}

#ifndef _WIN32  // wine makes no symbolic links, and hard links need NTFS: these are POSIX's
TEST(OperationLock, ALinkAtTheLockFilesNameIsRefusedAndNeverFollowed) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.MakeFolder("outside");
    folder.WriteFile("outside/kept", "the user's");
    const struct {
        const char* name;
        bool symbolic;
        const char* target;
    } kCases[] = {
        {"a link to nothing", true, "outside/made"},
        {"a link to a file", true, "outside/kept"},
        {"a hard link to a file", false, "outside/kept"},
    };
    // In the first case the link's target does not exist: opening through the link with leave to
    // create would make "outside/made". In the other two, writing through would change the user's
    // file.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path lock_file = folder.path() / "backups/.arcavex.lock";
        if (c.symbolic) {
            fs::create_symlink(folder.path() / c.target, lock_file);
        } else {
            // A hard link is an ordinary name of the same file and has no mark of its own; only
            // the file's link count, here 2, tells that another name exists.
            fs::create_hard_link(folder.path() / c.target, lock_file);
        }
        {
            const auto lock = OperationLock::Take(kFolder, kDoing, {});
            EXPECT_FALSE(lock->held());
            EXPECT_NE(lock->refusal().message().find("cannot be opened for writing"),
                      std::string::npos)
                << lock->refusal().message();
        }
        EXPECT_FALSE(fs::exists(folder.path() / "outside/made"));
        EXPECT_EQ(folder.ReadFile("outside/kept"), "the user's");
        // Removes the link and not what it leads to, which frees the name for the next case.
        fs::remove(lock_file);
    }
}

TEST(IntentJournal, ALinkAtTheJournalsNameIsNeitherReadNorWrittenThroughButReplaced) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    folder.MakeFolder("outside");
    // The bytes come from a real journal, so the file outside is one that would be read without
    // complaint. If the link were followed, LeftBehind would give its record instead of nothing.
    const std::string records = [&] {
        IntentJournal journal(kFolder);
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this lambda
        // returns a string.
        EXPECT_TRUE(journal.Append({"temporaries", ".arcavex-1-copy00000000-", "/etc"}).ok());
        return folder.ReadFile("backups/.arcavex.journal");
    }();
    fs::remove(folder.path() / "backups/.arcavex.journal");
    folder.WriteFile("outside/kept", records);
    const fs::path journal_file = folder.path() / "backups/.arcavex.journal";
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "a symbolic link" : "a hard link");
        if (symbolic) {
            fs::create_symlink(folder.path() / "outside/kept", journal_file);
        } else {
            fs::create_hard_link(folder.path() / "outside/kept", journal_file);
        }
        IntentJournal journal(kFolder);
        EXPECT_TRUE(journal.LeftBehind().empty());
        // The append must put a new file at the journal's name instead of writing into the linked
        // one. The checks after it confirm this: the outside bytes are the same, and the name is
        // no symbolic link and has a link count of 1.
        ASSERT_TRUE(journal.Append({"deletions", "X"}).ok());
        EXPECT_EQ(folder.ReadFile("outside/kept"), records);
        EXPECT_FALSE(fs::is_symlink(journal_file));
        EXPECT_EQ(fs::hard_link_count(journal_file), 1u);
        EXPECT_EQ(IntentJournal(kFolder).LeftBehind(),
                  (std::vector<IntentJournal::Record>{{"deletions", "X"}}));
        // Frees the name for the second round's link, and shows that removing the journal does not
        // reach the file outside either.
        journal.Remove();
        EXPECT_EQ(folder.ReadFile("outside/kept"), records);
    }
}
#endif

}  // namespace
}  // namespace platform
