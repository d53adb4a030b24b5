/*
 * Tries the whole-file calls on real files: temporary names, replacing, appending, reading a
 * file's start, giving a file a second name, and telling a network path from a local one. The
 * tests that replace or keep a file also look at what else the folder holds, since a temporary
 * left behind is a failure even when the target is right. Failures that differ in meaning are told
 * apart by kind: kNotFound for a missing file, kBusy for a name already taken.
 */
#include "platform/native_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/operation_lock.h"
#include "platform/path.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace platform {
namespace {

using testing_support::TempWorkingFolder;

TEST(TemporaryName, IsHiddenBesideItsTargetAndAnotherAtEveryCall) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string temporary = TemporaryNameBeside("backups/HISTORIAL.TPS");
        const auto [folder, name] = SplitNativePath(temporary);
        // A rename cannot cross file systems, so the temporary has to stand in its target's own
        // folder.
        EXPECT_EQ(folder, "backups");
        // The prefix is what a later operation removes a dead process's temporaries by.
        EXPECT_TRUE(name.starts_with(TemporaryNamePrefix())) << name;
        EXPECT_TRUE(name.ends_with(".tmp")) << name;
        // insert gives false for a name already in the set, so a single repeat among the 100 calls
        // fails here.
        EXPECT_TRUE(seen.insert(temporary).second) << temporary;
    }
}

TEST(WholeFiles, AReplacedFileHoldsExactlyTheNewBytesAndNoTemporaryStays) {
    TempWorkingFolder folder;
    // The old text is longer than the new, so writing over it in place without cutting it would
    // leave a tail.
    folder.WriteFile("ARCAVEX.INI", "old and longer than the new bytes");
    // The length is given because the bytes hold a zero: 3 + 1 + 5 = 9, where the bare literal
    // would end after "new".
    ASSERT_TRUE(WriteFileReplacing("./ARCAVEX.INI", std::string("new\0bytes", 9)).ok());
    EXPECT_EQ(folder.ReadFile("ARCAVEX.INI"), std::string("new\0bytes", 9));
    EXPECT_EQ(folder.Tree(), "ARCAVEX.INI (9)\n");
}

TEST(WholeFiles, AFailedReplaceLeavesNothingBehind) {
    TempWorkingFolder folder;
    EXPECT_FALSE(WriteFileReplacing("./missing/ARCAVEX.INI", "bytes").ok());
    // Unlike the missing folder above, this one lets a temporary be created, and the failure can
    // come as late as the rename over a folder. The temporary must then be removed.
    folder.MakeFolder("ARCAVEX.INI");
    EXPECT_FALSE(WriteFileReplacing("./ARCAVEX.INI", "bytes").ok());
    EXPECT_EQ(folder.Tree(), "");
}

TEST(WholeFiles, AppendCreatesTheFileAndKeepsWhatItHeld) {
    TempWorkingFolder folder;
    ASSERT_TRUE(AppendToFile("./arcavex.log", "one\n").ok());
    ASSERT_TRUE(AppendToFile("./arcavex.log", "two\n").ok());
    EXPECT_EQ(folder.ReadFile("arcavex.log"), "one\ntwo\n");
    EXPECT_EQ(ReadWholeFile("./arcavex.log").value(), "one\ntwo\n");
    EXPECT_EQ(ReadWholeFile("./none.log").status().kind(), StatusKind::kNotFound);
}

TEST(WholeFiles, ReadingAFilesStartGivesUpToTheBytesAskedForAndNoMoreThanItHolds) {
    TempWorkingFolder folder;
    std::string bytes(200'000, '\0');
    // The pattern repeats every 251 bytes, which no power of two is a multiple of, so a chunk lost
    // or read twice shows. Byte 4096, for example, is 58, while byte 0 is 0.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    folder.WriteFile("HISTORIAL.TPS", bytes);
    folder.WriteFile("EMPTY.TPS", "");
    // The reads ask for 4 KiB, then twice what they hold, up to 64 KiB at a time.
    constexpr std::size_t kFirstChunk = std::size_t{4} * 1024;
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    // `count` is what is asked for and `read` what must come back. The counts fall exactly on a
    // read's end and one byte past it, where a loop would stop early or go too far. SIZE_MAX
    // stands for the whole file, so the count cannot serve as a size to allocate.
    struct Case {
        const char* name;
        const char* file;
        std::size_t count;
        std::size_t read;
    } const cases[] = {
        {"nothing asked", "HISTORIAL.TPS", 0, 0},
        {"a header", "HISTORIAL.TPS", 512, 512},
        {"exactly the first read", "HISTORIAL.TPS", kFirstChunk, kFirstChunk},
        {"past the first read", "HISTORIAL.TPS", kFirstChunk + 1, kFirstChunk + 1},
        {"past the second read", "HISTORIAL.TPS", 2 * kFirstChunk + 1, 2 * kFirstChunk + 1},
        {"exactly one chunk", "HISTORIAL.TPS", kChunk, kChunk},
        {"past one chunk", "HISTORIAL.TPS", kChunk + 1, kChunk + 1},
        {"past two chunks", "HISTORIAL.TPS", 2 * kChunk + 1, 2 * kChunk + 1},
        {"exactly the file", "HISTORIAL.TPS", 200'000, 200'000},
        {"more than the file holds", "HISTORIAL.TPS", 300'000, 200'000},
        {"the whole file", "HISTORIAL.TPS", SIZE_MAX, 200'000},
        {"an empty file", "EMPTY.TPS", SIZE_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> start = ReadFileStart(std::string("./") + c.file, c.count);
        ASSERT_TRUE(start.ok()) << start.status().ToString();
        // Compared within EXPECT_TRUE because EXPECT_EQ would print both strings, up to 200'000
        // bytes each.
        EXPECT_TRUE(*start == bytes.substr(0, c.read));
    }
    EXPECT_EQ(ReadFileStart("./nada/HISTORIAL.TPS", 512).status().kind(), StatusKind::kNotFound);
}

TEST(KeepAs, GivesTheFileAFurtherNameAndNeverReplacesOne) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/HISTORIAL.TPS", "the legacy file");
    folder.WriteFile("backups/TAKEN.TPS", "someone's");
    ASSERT_TRUE(KeepAs("./backups/HISTORIAL.TPS", "./backups/HISTORIAL.OLD").ok());
    // The new name must lead to the same file, not to a copy with equal bytes.
    EXPECT_TRUE(SameFile("./backups/HISTORIAL.TPS", "./backups/HISTORIAL.OLD"));
    EXPECT_EQ(folder.ReadFile("backups/HISTORIAL.OLD"), "the legacy file");

    // A taken name is reported as kBusy, and its file keeps both its bytes and its identity.
    EXPECT_EQ(KeepAs("./backups/HISTORIAL.TPS", "./backups/TAKEN.TPS").kind(), StatusKind::kBusy);
    EXPECT_EQ(folder.ReadFile("backups/TAKEN.TPS"), "someone's");
    EXPECT_FALSE(SameFile("./backups/HISTORIAL.TPS", "./backups/TAKEN.TPS"));
    EXPECT_EQ(folder.Tree(),
              "backups/HISTORIAL.OLD (15)\nbackups/HISTORIAL.TPS (15)\n"
              "backups/TAKEN.TPS (9)\n");
}

#ifdef _WIN32
// No hard link reaches another volume: there the file is copied whole, flushed, and given the
// name only once complete. Under wine a folder of the host's /dev/shm (a file system of its
// own) is such a volume; elsewhere there may be none to use.
TEST(KeepAs, WithoutAHardLinkCopiesTheFileWholeAndLeavesNoTemporary) {
    // The process id in the name keeps runs at the same time out of each other's folder.
    const std::filesystem::path other = std::filesystem::path(L"Z:\\dev\\shm") /
                                        ("arcavex-keep-" + std::to_string(GetCurrentProcessId()));
    std::error_code error;
    // create_directory also gives false, without an error, when the folder is already there; the
    // test is skipped then too.
    if (!std::filesystem::create_directory(other, error)) {
        GTEST_SKIP() << "no second volume to keep a file on";
    }
    TempWorkingFolder folder;
    const std::string bytes(300'000, 'h');
    folder.WriteFile("HISTORIAL.TPS", bytes);
    const std::string kept = testing_support::Utf8Of(other / "HISTORIAL.OLD");

    // All results are gathered before the first ASSERT, because a failed ASSERT leaves the test at
    // once and the folder on the other volume would stay.
    const Status status = KeepAs("./HISTORIAL.TPS", kept);
    const Status again = KeepAs("./HISTORIAL.TPS", kept);
    const Result<std::string> copy = ReadWholeFile(kept);
    const std::vector<std::string> entries = FolderEntries(testing_support::Utf8Of(other));
    const bool same = SameFile("./HISTORIAL.TPS", kept);
    testing_support::RemoveFolderTree(other);

    ASSERT_TRUE(status.ok()) << status.ToString();
    EXPECT_EQ(again.kind(), StatusKind::kBusy);
    ASSERT_TRUE(copy.ok());
    EXPECT_TRUE(*copy == bytes);
    // Across volumes the kept file is a separate copy, so SameFile has to say no here, unlike
    // after a hard link.
    EXPECT_FALSE(same);
    EXPECT_EQ(entries, std::vector<std::string>{"HISTORIAL.OLD"});
}
#endif

TEST(IsOnNetworkFileSystem, ALocalFolderIsNotAndAShareIs) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/HISTORIAL_NUEVO.TPS", "x");
    EXPECT_FALSE(IsOnNetworkFileSystem("./backups/HISTORIAL_NUEVO.TPS"));
    // "X" does not exist: the answer for a file not yet made must still be no.
    EXPECT_FALSE(IsOnNetworkFileSystem(testing_support::Utf8Of(folder.path() / "backups" / "X")));
#ifdef _WIN32
    // A share is one whether or not it answers, and so through the long-path prefix.
    EXPECT_TRUE(IsOnNetworkFileSystem("\\\\server\\share\\backups\\HISTORIAL_NUEVO.TPS"));
    EXPECT_TRUE(IsOnNetworkFileSystem("\\\\?\\UNC\\server\\share\\HISTORIAL_NUEVO.TPS"));
    // The 300 added letters take the path past the usual Windows limit of 260 characters, so a
    // buffer of that size would not hold it.
    EXPECT_TRUE(IsOnNetworkFileSystem("\\\\server\\share" + std::string(300, 'x') + "\\A.TPS"));
#endif
}

}  // namespace
}  // namespace platform
