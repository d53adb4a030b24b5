// The real file system on what only Windows has: the hidden and system attributes, paths past
// 259 characters (the long-path prefix), and the byte-moving loop of its copies.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_test_helpers.h"
#include "platform/handle_win.h"
#include "platform/link_target.h"
#include "platform/native_file.h"
#include "platform/wide_win.h"
#include "support/temp_working_folder.h"

namespace platform {
namespace file_system_test {

// Past the 32767 UTF-16 units a path may have even with the long-path prefix.
const std::string kPathTooLong = "." + Repeat("\\D", 16400) + "\\X.APP";
// The helpers header declares this `extern`, which gives it external linkage here too; a const at
// namespace scope is otherwise local to its file, and any other file that names it would not link.
// Keep that include when changing this line.
const int kDiskFullError = ERROR_DISK_FULL;

namespace {

// Goes from UTF-8 to UTF-16 through the standard path type, not through `internal::WidePath`, so
// the attribute helpers below do not depend on the conversion these tests check.
std::wstring Wide(const std::string& name) { return testing_support::PathOfUtf8(name).wstring(); }

// On failure the system call gives INVALID_FILE_ATTRIBUTES, which has every bit set. A check that
// certain bits are clear therefore fails for a missing file instead of passing by accident.
DWORD AttributesOf(const std::string& name) { return GetFileAttributesW(Wide(name).c_str()); }

// The call replaces the whole set of settable attributes and does not add to it: a file given only
// HIDDEN loses ARCHIVE. A failure throws, which ends the test before it can check a file in the
// wrong state.
void SetAttributes(const std::string& name, DWORD attributes) {
    if (!SetFileAttributesW(Wide(name).c_str(), attributes)) {
        throw std::runtime_error("cannot set the attributes of " + name);
    }
}

using internal::Narrow;
using internal::Widen;
using testing_support::TempWorkingFolder;

TEST(FileAttributes, AHiddenOrSystemFileIsNeverListedCopiedFromNorDeletedAndReadOnlyIsListed) {
    // The size is the six bytes of "ventas", and the date and time are the local ones set on the
    // file below.
    const PathInfo listed{true, Entry(6, 2014, 7, 5, ClockTimeFrom(9, 30, 15, 0))};
    struct Case {
        const char* name;
        DWORD attributes;
        PathInfo examined;
        bool copied_and_deleted;
    } const cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN, kNotListed, false},
        {"system", FILE_ATTRIBUTE_SYSTEM, kNotListed, false},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, kNotListed, false},
        {"archive, as most files are", FILE_ATTRIBUTE_ARCHIVE, listed, true},
        {"read-only: a source like any other", FILE_ATTRIBUTE_READONLY, listed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no attribute, copy or undeleted file of one case
        // reaches the next.
        TempWorkingFolder folder;
        folder.WriteFile("proy/ventas.app", "ventas");
        // Set after the write, because writing stamps the file with the present time. The instant
        // is worked out from local time, so 9:30:15 is expected whatever the machine's time zone.
        SetModified("proy/ventas.app", LocalSeconds(2014, 7, 5, 9, 30, 15), 0);
        folder.MakeFolder("backups");
        SetAttributes("proy/ventas.app", c.attributes);
        const auto file_system = NewRealFileSystem();

        // The file was made in lower case and is asked for in upper case: Windows matches names
        // without regard to case.
        EXPECT_EQ(file_system->Examine(".\\PROY\\VENTAS.APP"), c.examined);
        const Status copied = file_system->Copy(".\\PROY\\VENTAS.APP", ".\\BACKUPS\\V.APP");
        EXPECT_EQ(copied.ok(), c.copied_and_deleted) << copied.ToString();
        if (copied.ok()) {
            // No attribute is carried over: the copy can be replaced and deleted later.
            EXPECT_EQ(AttributesOf("backups/V.APP") &
                          (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                      0u);
            EXPECT_EQ(folder.ReadFile("backups/V.APP"), "ventas");
        } else {
            // A refused copy must also leave no target behind, not even an empty one.
            EXPECT_EQ(copied.kind(), StatusKind::kInvalidArgument);
            EXPECT_FALSE(folder.Exists("backups/V.APP"));
        }
        // Windows' own delete call refuses a read-only file, so this case checks only the copy;
        // its `copied_and_deleted` says nothing of Delete.
        if (c.attributes != FILE_ATTRIBUTE_READONLY) {
            const Status deleted = file_system->Delete(".\\PROY\\VENTAS.APP");
            EXPECT_EQ(deleted.ok(), c.copied_and_deleted) << deleted.ToString();
            EXPECT_EQ(folder.Exists("proy/ventas.app"), !c.copied_and_deleted);
        }
    }
}

// Past 259 characters a path reaches the system through the long-path prefix, which takes
// only a full path with "\": a relative path, or one with "/", is made full first.
TEST(LongPaths, AFileDeepInFoldersIsListedCopiedAndDeleted) {
    TempWorkingFolder folder;
    // Each turn of the loop adds 19 characters to the first 4, so it stops at 308 after 16 turns.
    // The length comes from many short folders because a single name may not pass 255 characters.
    std::string deep = "proy";
    while (deep.size() < 300) deep += "/carpeta-de-trabajo";
    folder.WriteFile(deep + "/ventas.app", "ventas");
    SetModified(deep + "/ventas.app", LocalSeconds(2014, 7, 5, 9, 30, 15), 0);
    std::string backslashed = deep;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    const std::string full = testing_support::Utf8Of(folder.path()) + "\\" + backslashed;
    struct Case {
        const char* name;
        std::string folder;  // the catalogue path of the deep folder
    } const cases[] = {
        {"relative", ".\\" + backslashed},
        {"full", full},
        {"full, with forward slashes", testing_support::Utf8Of(folder.path()) + "/" + deep},
    };
    // One file system serves all the cases. Each case deletes its own COPIA.APP, so the next one
    // starts again with only the source in the folder.
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this guard a shortened folder name would let the case pass without ever needing
        // the prefix.
        ASSERT_GT(c.folder.size(), 259u);
        const PathInfo info = file_system->Examine(c.folder + "\\VENTAS.APP");
        EXPECT_EQ(info, (PathInfo{true, Entry(6, 2014, 7, 5, ClockTimeFrom(9, 30, 15, 0))}));

        const Status copied =
            file_system->Copy(c.folder + "\\VENTAS.APP", c.folder + "\\COPIA.APP");
        ASSERT_TRUE(copied.ok()) << copied.ToString();
        EXPECT_EQ(folder.ReadFile(deep + "/COPIA.APP"), "ventas");
        // The copy takes the source's modification time; a file merely written anew would have
        // today's.
        EXPECT_EQ(folder.Modified(deep + "/COPIA.APP"), folder.Modified(deep + "/ventas.app"));

        const Status deleted = file_system->Delete(c.folder + "\\COPIA.APP");
        EXPECT_TRUE(deleted.ok()) << deleted.ToString();
        // The listing gives the name as it is stored, in lower case, and shows both that the copy
        // is gone and that nothing else was left beside the source.
        EXPECT_EQ(FolderEntries(c.folder), std::vector<std::string>{"ventas.app"});
    }
}

TEST(LongPaths, WholeFilesAndFolderListingsReachThem) {
    TempWorkingFolder folder;
    std::string deep = ".";
    while (deep.size() < 300) deep += "\\carpeta-de-trabajo";
    folder.MakeFolder(deep);
    const std::string file = deep + "\\ARCAVEX.INI";

    // The file does not exist yet, so this also covers the replacing write creating it. These
    // steps are asserted because the later ones build on the file they leave.
    ASSERT_TRUE(WriteFileReplacing(file, "[Ajustes]\n").ok());
    ASSERT_TRUE(AppendToFile(file, "Tope=20\n").ok());
    EXPECT_EQ(ReadWholeFile(file).value(), "[Ajustes]\nTope=20\n");
    EXPECT_EQ(FolderEntries(deep), std::vector<std::string>{"ARCAVEX.INI"});
    // After this both names lead to the same file, so removing the first name below must leave the
    // contents readable under the second.
    ASSERT_TRUE(KeepAs(file, deep + "\\ARCAVEX.OLD").ok());
    EXPECT_TRUE(SameFile(file, deep + "\\ARCAVEX.OLD"));
    RemoveFileQuietly(file);
    EXPECT_EQ(ReadWholeFile(file).status().kind(), StatusKind::kNotFound);
    EXPECT_EQ(ReadWholeFile(deep + "\\ARCAVEX.OLD").value(), "[Ajustes]\nTope=20\n");
}

TEST(LongPaths, APathWhoseFullFormIsPast259CharactersTakesThePrefix) {
    TempWorkingFolder folder;
    std::string deep = ".";
    while (deep.size() < 280) deep += "\\carpeta-de-trabajo";
    folder.MakeFolder(deep);
    const std::wstring top = folder.path().wstring();
    // `substr(1)` drops the leading "." and keeps the "\" after it, which joins the rest to the
    // top folder.
    const std::wstring full_deep = top + Widen(deep.substr(1));
    const std::string long_unc = "\\\\server\\share" + Repeat("\\carpeta", 40) + "\\x.app";
    // The prefix turns off Windows' own tidying of a path, so "/" and ".." must be resolved before
    // it is added: "/sub/../A.APP" ends as "\A.APP". A path that already has the prefix keeps both
    // untouched. For a share, one of the two leading backslashes goes and `\\?\UNC` takes its
    // place, giving `\\?\UNC\server\share` and so on.
    struct Case {
        const char* name;
        std::string path;
        std::wstring wide;
    } const cases[] = {
        {"a short full path as it is", "C:\\PROY/VENTAS.APP", L"C:\\PROY/VENTAS.APP"},
        {"a short relative path as it is", ".\\BACKUPS/A.APP", L".\\BACKUPS/A.APP"},
        {"a long relative path made full", deep + "\\A.APP", L"\\\\?\\" + full_deep + L"\\A.APP"},
        {"a long full path with forward slashes", Narrow(full_deep) + "/sub/../A.APP",
         L"\\\\?\\" + full_deep + L"\\A.APP"},
        {"a long share path", long_unc, L"\\\\?\\UNC" + Widen(long_unc.substr(1))},
        {"a path with the prefix as it is", "\\\\?\\C:\\X/../Y", L"\\\\?\\C:\\X/../Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(internal::WidePath(c.path), c.wide);
    }

    // A short relative path, once the current folder is deep, is long in its full form.
    std::filesystem::current_path(testing_support::PathOfUtf8(deep));
    // The path given has only 7 characters, so the choice rests on its full form, which depends on
    // the current folder. This must follow the table, whose relative cases count on the top folder
    // being current.
    EXPECT_EQ(internal::WidePath(".\\A.APP"), L"\\\\?\\" + full_deep + L"\\A.APP");
    EXPECT_EQ(SqliteFileNameOf(".\\A.APP").path, Narrow(L"\\\\?\\" + full_deep + L"\\A.APP"));
    // SQLite picks its file layer by name, and this is its built-in one for long Windows paths.
    // The null expected below for a short path means SQLite's default.
    EXPECT_STREQ(SqliteFileNameOf(".\\A.APP").vfs, "win32-longpath");
    EXPECT_EQ(SqliteFileNameOf("C:\\A.APP").path, "C:\\A.APP");
    EXPECT_EQ(SqliteFileNameOf("C:\\A.APP").vfs, nullptr);
}

// Windows makes symbolic links only with a privilege tests do not have (and wine makes none):
// a path that is no link comes back as it was given.
TEST(LinkTarget, APathThatIsNoLinkIsItsOwnTarget) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", "ventas");
    // A file, a missing file, a file in a missing folder and a folder: each must come back letter
    // for letter, with its leading ".\" and not made full.
    for (const std::string path :
         {".\\proy\\ventas.app", ".\\proy\\nada.app", ".\\nada\\x.app", ".\\proy"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(internal::LinkTarget(path), path);
    }
}

// The copy loop's source and target, opened for it the way the file system opens them.
class CopyLoop : public ::testing::Test {
protected:
    // Writes `bytes` to a source file, runs the loop on it, checks the error it returns and gives
    // back what the target then holds. With no hook passed, the loop gets an empty function and
    // must cope with it.
    std::string Copied(const std::string& bytes, std::uint64_t write_limit,
                       std::uint64_t most_bytes, DWORD expected_error,
                       const std::function<void(std::uint64_t)>& copied = {}) {
        folder_.WriteFile("source", bytes);
        {
            // The inner block closes both handles before the target is read back. CREATE_ALWAYS
            // empties a target left by an earlier call, so calls can share one folder.
            const internal::UniqueHandle source =
                internal::OpenNative("source", GENERIC_READ, OPEN_EXISTING);
            const internal::UniqueHandle target =
                internal::OpenNative("target", GENERIC_WRITE, CREATE_ALWAYS);
            // An EXPECT, since the ASSERT forms return without a value and do not compile in a
            // function that returns a string.
            EXPECT_TRUE(source && target);
            EXPECT_EQ(internal::CopyFileBytes(source.get(), target.get(), write_limit, most_bytes,
                                              copied),
                      expected_error);
        }
        return folder_.ReadFile("target");
    }

    TempWorkingFolder folder_;
};

// The two limits end the loop differently. For 300,000 bytes, a most of 1000 writes 1000 and
// succeeds, while a write limit of 1000 writes the same 1000 and returns ERROR_DISK_FULL. A write
// limit equal to the size is no error.
TEST_F(CopyLoop, CopiesEveryByteUpToTheMostAskedAndStopsAtTheWriteLimitAsOnAFullDisk) {
    // Must follow the loop's own buffer size: if that changes and this does not, the cases still
    // pass but no longer sit on the buffer's edges.
    constexpr std::size_t kBuffer = std::size_t{256} * 1024;  // the loop's
    constexpr std::size_t kKiB = 1024;
    struct Case {
        const char* name;
        std::size_t size;
        std::uint64_t write_limit;
        std::uint64_t most_bytes;
        DWORD error;
        std::size_t written;
    } const cases[] = {
        {"an empty file", 0, UINT64_MAX, UINT64_MAX, 0, 0},
        {"one byte", 1, UINT64_MAX, UINT64_MAX, 0, 1},
        {"exactly one buffer", kBuffer, UINT64_MAX, UINT64_MAX, 0, kBuffer},
        {"one byte past a buffer", kBuffer + 1, UINT64_MAX, UINT64_MAX, 0, kBuffer + 1},
        {"several buffers", 4 * kBuffer + 13, UINT64_MAX, UINT64_MAX, 0, 4 * kBuffer + 13},
        {"at most nothing", 300'000, UINT64_MAX, 0, 0, 0},
        {"at most part of a buffer", 300'000, UINT64_MAX, 1000, 0, 1000},
        {"at most past a buffer", 4 * kBuffer + 13, UINT64_MAX, 300 * kKiB, 0, 300 * kKiB},
        {"at most more than there is", 300'000, UINT64_MAX, 300'001, 0, 300'000},
        {"no room at all", 300'000, 0, UINT64_MAX, ERROR_DISK_FULL, 0},
        {"room for part of the first chunk", 300'000, 1000, UINT64_MAX, ERROR_DISK_FULL, 1000},
        {"room for one byte less than the file", 300'000, 300'000 - 1, UINT64_MAX, ERROR_DISK_FULL,
         300'000 - 1},
        {"room for exactly the file", 300'000, 300'000, UINT64_MAX, 0, 300'000},
        {"room to spare", 300'000, 300'001, UINT64_MAX, 0, 300'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded by the size, so a failing case repeats with the same bytes. Random contents
        // reveal a chunk that is skipped, doubled or out of order, which a repeated letter would
        // hide.
        const std::string bytes = RandomBytes(c.size, static_cast<unsigned>(c.size));
        // Compared inside EXPECT_TRUE, so a failure does not print up to a mebibyte of binary
        // data.
        EXPECT_TRUE(Copied(bytes, c.write_limit, c.most_bytes, c.error) ==
                    bytes.substr(0, c.written));
    }
}

TEST_F(CopyLoop, TellsItsHookOfTheBytesWrittenEveryFewMiB) {
    // Two steps and 13 bytes: reports at one and two steps satisfy the check, since the hook need
    // not hear of the last 13 bytes. A lone report at one step would fail, being more than a step
    // from the end.
    const std::string bytes = RandomBytes(2 * kCopyProgressBytes + 13, 11);
    std::vector<std::uint64_t> told;
    EXPECT_TRUE(Copied(bytes, UINT64_MAX, UINT64_MAX, 0,
                       [&told](std::uint64_t copied) { told.push_back(copied); }) == bytes);
    ExpectToldEveryStep(told, bytes.size());
}

}  // namespace
}  // namespace file_system_test
}  // namespace platform
