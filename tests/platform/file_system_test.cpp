// The real file system on real files in a temporary working folder, its copy mechanisms one by
// one, and the fault injector that later tests use to force failures.
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_posix_internal.h"
#include "platform/text.h"
#include "support/clone_probe.h"
#include "support/file_size_limit.h"
#include "support/temp_working_folder.h"

namespace platform {

void PrintTo(const PathInfo& info, std::ostream* out) {
    *out << (info.exists ? "exists" : "missing");
    if (info.entry) {
        *out << " {size " << info.entry->size << ", date " << info.entry->date << ", time "
             << info.entry->time << "}";
    }
}

namespace {

using testing_support::FileSizeLimit;
using testing_support::Local;
using testing_support::TempWorkingFolder;

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

std::string RandomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

struct stat StatOf(const std::string& name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + name);
    return info;
}

void SetModified(const std::string& name, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + name);
    }
}

std::int64_t LocalSeconds(int year, int month, int day, int hours, int minutes, int seconds) {
    return UnixSecondsFromLocalStamp(Local(year, month, day, hours, minutes, seconds));
}

void MakeSparseFile(const std::string& name, std::uint64_t size) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0) close(fd);
    if (!sized) throw std::runtime_error("cannot make " + name);
}

void MakeSocket(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("cannot make the socket " + name);
}

std::string Repeat(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

const std::string kNameTooLong = ".\\" + std::string(300, 'N');          // > NAME_MAX
const std::string kPathTooLong = "." + Repeat("\\D", 2100) + "\\X.APP";  // > PATH_MAX

DirectoryEntry Entry(std::uint32_t size, int year, int month, int day, ClockTime time) {
    return {size, DayNumberFromCivil(year, month, day), time};
}

TEST(Examine, ListsAPlainFileWithItsLocalModificationInWholeSeconds) {
    struct Case {
        const char* name;
        std::size_t size;
        std::int64_t seconds;
        long nanoseconds;
        DirectoryEntry expected;
    } const cases[] = {
        {"an ordinary time", 6, LocalSeconds(2014, 7, 5, 9, 30, 15), 0,
         Entry(6, 2014, 7, 5, ClockTimeFrom(9, 30, 15, 0))},
        {"fractions of a second are dropped, not rounded", 1, LocalSeconds(2014, 7, 5, 9, 30, 15),
         999'999'999, Entry(1, 2014, 7, 5, ClockTimeFrom(9, 30, 15, 0))},
        {"exactly midnight has time 0", 3, LocalSeconds(2014, 7, 5, 0, 0, 0), 0,
         Entry(3, 2014, 7, 5, 0)},
        {"a second after midnight", 3, LocalSeconds(2014, 7, 5, 0, 0, 1), 0,
         Entry(3, 2014, 7, 5, ClockTimeFrom(0, 0, 1, 0))},
        {"the last second of the day", 3, LocalSeconds(2013, 12, 31, 23, 59, 59), 500'000'000,
         Entry(3, 2013, 12, 31, ClockTimeFrom(23, 59, 59, 0))},
        {"an empty file", 0, LocalSeconds(2001, 1, 15, 12, 0, 0), 0,
         Entry(0, 2001, 1, 15, ClockTimeFrom(12, 0, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("ventas.app", std::string(c.size, 'x'));
        SetModified("ventas.app", c.seconds, c.nanoseconds);
        const auto file_system = NewRealFileSystem();
        const PathInfo info = file_system->Examine(".\\VENTAS.APP");
        EXPECT_EQ(info, (PathInfo{true, c.expected}));
        EXPECT_TRUE(file_system->Exists(".\\VENTAS.APP"));
    }
}

TEST(Examine, KeepsTheLow32BitsOfTheSize) {
    struct Case {
        const char* name;
        std::uint64_t size;
        std::uint32_t listed;
    } const cases[] = {
        {"just below 4 GiB", k4GiB - 1, 0xFFFF'FFFF},
        {"exactly 4 GiB wraps to 0", k4GiB, 0},
        {"4 GiB and 5 bytes", k4GiB + 5, 5},
    };
    TempWorkingFolder folder;
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeSparseFile("big.dat", c.size);
        const PathInfo info = file_system->Examine(".\\BIG.DAT");
        ASSERT_TRUE(info.entry.has_value());
        EXPECT_EQ(info.entry->size, c.listed);
    }
}

TEST(Examine, GivesAnEntryOnlyForAPlainFile) {
    TempWorkingFolder folder;
    folder.WriteFile("target.txt", "seven!!");
    SetModified("target.txt", LocalSeconds(2013, 1, 2, 3, 4, 5), 0);
    folder.WriteFile(".hidden.app", "hidden");
    folder.MakeFolder("sub");
    folder.MakeFolder("special");
    ASSERT_EQ(mkfifo("special/pipe", 0644), 0);
    MakeSocket("special/sock");
    ASSERT_EQ(symlink("../target.txt", "special/link.txt"), 0);
    ASSERT_EQ(symlink("../sub", "special/link.dir"), 0);
    ASSERT_EQ(symlink("/dev/null", "special/null"), 0);
    ASSERT_EQ(symlink("../nothing.txt", "special/dangling"), 0);
    ASSERT_EQ(symlink("loop.b", "special/loop.a"), 0);
    ASSERT_EQ(symlink("loop.a", "special/loop.b"), 0);

    const PathInfo plain{true, Entry(7, 2013, 1, 2, ClockTimeFrom(3, 4, 5, 0))};
    const PathInfo not_listed{true, std::nullopt};
    const PathInfo missing{false, std::nullopt};
    struct Case {
        const char* name;
        std::string path;
        PathInfo expected;
    } const cases[] = {
        {"a plain file", ".\\TARGET.TXT", plain},
        {"a link to a file is followed", ".\\SPECIAL\\LINK.TXT", plain},
        {"a folder", ".\\SUB", not_listed},
        {"a link to a folder", ".\\SPECIAL\\LINK.DIR", not_listed},
        {"a hidden file", ".\\.HIDDEN.APP", not_listed},
        {"a pipe is a system file", ".\\SPECIAL\\PIPE", not_listed},
        {"a socket is a system file", ".\\SPECIAL\\SOCK", not_listed},
        {"a device is a system file", "/DEV/NULL", not_listed},
        {"a link to a device is a system file", ".\\SPECIAL\\NULL", not_listed},
        {"a loop of links cannot be examined but is there", ".\\SPECIAL\\LOOP.A", not_listed},
        {"a missing file", ".\\NOTHING.TXT", missing},
        {"a file in a missing folder", ".\\NOWHERE\\NOTHING.TXT", missing},
        {"a file below a plain file", ".\\TARGET.TXT\\X.APP", missing},
        {"a link to nothing", ".\\SPECIAL\\DANGLING", missing},
        {"a name longer than the system allows", kNameTooLong, missing},
        {"a path longer than the system allows", kPathTooLong, missing},
    };
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_system->Examine(c.path), c.expected);
        EXPECT_EQ(file_system->Exists(c.path), c.expected.exists);
    }
}

TEST(Examine, FindsFilesWhateverTheCaseOfTheirRealNames) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/140705-0930-VENTAS.APP", "1");
    folder.WriteFile("proy/ventas.app", "22");
    folder.WriteFile("Datos/Año/Datos.DCT", "333");
    // A watched file is kept with its whole path upper-cased, the temporary folder's included.
    const std::string root = UpperCase(folder.path().string());
    struct Case {
        const char* name;
        std::string path;
        std::uint32_t size;
    } const cases[] = {
        {"BACKUPS is the folder backups", ".\\BACKUPS\\140705-0930-VENTAS.APP", 1},
        {"a lower-case watched file by its upper-cased full path", root + "/PROY/VENTAS.APP", 2},
        {"backslashes in a full path", root + "\\PROY\\VENTAS.APP", 2},
        {"Latin-1 letters fold too", root + "/DATOS/AÑO/DATOS.DCT", 3},
    };
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PathInfo info = file_system->Examine(c.path);
        ASSERT_TRUE(info.entry.has_value());
        EXPECT_EQ(info.entry->size, c.size);
    }
}

TEST(FileSystem, SeesFilesMadeByOthersOnlyFromTheNextOperation) {
    TempWorkingFolder folder;
    folder.MakeFolder("backups");
    const auto file_system = NewRealFileSystem();
    file_system->BeginOperation();
    EXPECT_FALSE(file_system->Exists(".\\BACKUPS\\V1.APP"));

    // Within an operation the folder is not read again, so a file another program made
    // under a name of another case stays unseen until the next operation begins.
    folder.WriteFile("backups/v1.app", "x");
    EXPECT_FALSE(file_system->Exists(".\\BACKUPS\\V1.APP"));
    file_system->BeginOperation();
    EXPECT_TRUE(file_system->Exists(".\\BACKUPS\\V1.APP"));
}

TEST(FileSystem, KeepsItsListingsInStepWithItsOwnCopiesAndDeletes) {
    TempWorkingFolder folder;
    folder.WriteFile("ventas.app", "bytes");
    folder.WriteFile("backups/Ab.app", "first");
    folder.WriteFile("backups/aB.app", "second!");
    const auto file_system = NewRealFileSystem();
    file_system->BeginOperation();
    ASSERT_EQ(file_system->Examine(".\\BACKUPS\\AB.APP").entry->size, 5u);

    ASSERT_TRUE(file_system->Copy(".\\VENTAS.APP", ".\\BACKUPS\\copia.app").ok());
    EXPECT_TRUE(file_system->Exists(".\\BACKUPS\\COPIA.APP"));

    // With "Ab.app" gone, the same catalogue path now names "aB.app".
    ASSERT_TRUE(file_system->Delete(".\\BACKUPS\\AB.APP").ok());
    const PathInfo info = file_system->Examine(".\\BACKUPS\\AB.APP");
    ASSERT_TRUE(info.entry.has_value());
    EXPECT_EQ(info.entry->size, 7u);
}

TEST(Copy, ReplacesTheTargetWithTheSourcesBytesTimeAndMode) {
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        const char* old_target;  // on disk before the copy, or null
        const char* to;
        const char* written;  // the target's name on disk
    } const cases[] = {
        {"a version into backups", "ventas", 0644, nullptr, ".\\BACKUPS\\140705-0930-VENTAS.APP",
         "backups/140705-0930-VENTAS.APP"},
        {"an empty file", "", 0644, nullptr, ".\\BACKUPS\\E.APP", "backups/E.APP"},
        {"a file of several buffers", RandomBytes(3 * 256 * 1024 + 7), 0640, nullptr,
         ".\\BACKUPS\\BIG.APP", "backups/BIG.APP"},
        {"a longer target is replaced, not overwritten in place", "new", 0644, "backups/OLD.APP",
         ".\\BACKUPS\\OLD.APP", "backups/OLD.APP"},
        {"a target named in another case is the one replaced", "new", 0644, "backups/old.app",
         ".\\BACKUPS\\OLD.APP", "backups/old.app"},
        {"a read-only source gives a copy its owner can replace later", "read only", 0444, nullptr,
         ".\\BACKUPS\\RO.APP", "backups/RO.APP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        folder.WriteFile("proy/ventas.app", c.bytes);
        ASSERT_EQ(chmod("proy/ventas.app", c.mode), 0);
        SetModified("proy/ventas.app", LocalSeconds(2014, 7, 5, 9, 30, 15), 123'456'789);
        if (c.old_target != nullptr) {
            folder.WriteFile(c.old_target, std::string(100, 'o'));
            ASSERT_EQ(chmod(c.old_target, c.mode), 0);
        }
        const auto file_system = NewRealFileSystem();

        const Status status = file_system->Copy(".\\PROY\\VENTAS.APP", c.to);
        ASSERT_TRUE(status.ok()) << status.ToString();
        EXPECT_EQ(folder.ReadFile(c.written), c.bytes);
        const struct stat source = StatOf("proy/ventas.app");
        const struct stat target = StatOf(c.written);
        EXPECT_EQ(target.st_mtim.tv_sec, source.st_mtim.tv_sec);
        EXPECT_EQ(target.st_mtim.tv_nsec, source.st_mtim.tv_nsec);
        EXPECT_EQ(target.st_mode & 07777, c.mode | S_IWUSR);
        // Nothing else: no temporary left, no second file in another case.
        EXPECT_EQ(folder.Tree(), std::string(c.written) + " (" + std::to_string(c.bytes.size()) +
                                     ")\nproy/ventas.app (" + std::to_string(c.bytes.size()) +
                                     ")\n");
    }
}

TEST(Copy, RefusesToReplaceAFileItsOwnerMadeReadOnly) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", "version bytes");
    folder.WriteFile("work/ventas.app", "protected work");
    ASSERT_EQ(chmod("work/ventas.app", 0444), 0);
    const auto file_system = NewRealFileSystem();
    const Status status = file_system->Copy(".\\PROY\\VENTAS.APP", ".\\WORK\\VENTAS.APP");
    EXPECT_EQ(status.kind(), StatusKind::kInvalidArgument);
    EXPECT_NE(status.message().find("read-only"), std::string::npos);
    EXPECT_EQ(folder.ReadFile("work/ventas.app"), "protected work");
    EXPECT_EQ(StatOf("work/ventas.app").st_mode & 07777, 0444u);
    EXPECT_EQ(folder.Tree(), "proy/ventas.app (13)\nwork/ventas.app (14)\n");
}

TEST(Copy, FailsWithoutTouchingAnything) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", "new bytes");
    folder.WriteFile("backups/OLD.APP", "old bytes");
    folder.WriteFile("backups/sub/inside.app", "inside");
    folder.MakeFolder("special");
    ASSERT_EQ(mkfifo("special/pipe", 0644), 0);
    const std::string tree = folder.Tree({"special"});

    struct Case {
        const char* name;
        std::string from;
        std::string to;
        StatusKind kind;
        bool source_at_fault;
    } const cases[] = {
        {"a missing source", ".\\PROY\\NADA.APP", ".\\BACKUPS\\OLD.APP", StatusKind::kNotFound,
         true},
        {"a missing target folder is not created", ".\\PROY\\VENTAS.APP", ".\\NOFOLDER\\OLD.APP",
         StatusKind::kNotFound, false},
        {"a folder as source", ".\\PROY", ".\\BACKUPS\\OLD.APP", StatusKind::kInvalidArgument,
         true},
        {"a pipe as source is refused, not waited on", ".\\SPECIAL\\PIPE", ".\\BACKUPS\\OLD.APP",
         StatusKind::kInvalidArgument, true},
        {"a folder as target", ".\\PROY\\VENTAS.APP", ".\\BACKUPS\\SUB", StatusKind::kIoError,
         false},
        {"a target name longer than the system allows", ".\\PROY\\VENTAS.APP",
         ".\\BACKUPS\\" + std::string(300, 'N'), StatusKind::kInvalidArgument, false},
        {"a source path longer than the system allows", kPathTooLong, ".\\BACKUPS\\OLD.APP",
         StatusKind::kInvalidArgument, true},
    };
    const auto file_system = NewRealFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = file_system->Copy(c.from, c.to);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.kind(), c.kind) << status.ToString();
        EXPECT_EQ(status.message().rfind("cannot copy " + c.from + " to " + c.to + ": ", 0), 0u)
            << status.message();
        EXPECT_EQ(status.path(), c.source_at_fault ? c.from : c.to);
        EXPECT_EQ(folder.Tree({"special"}), tree);
        EXPECT_EQ(folder.ReadFile("backups/OLD.APP"), "old bytes");
    }
    EXPECT_FALSE(folder.Exists("NOFOLDER"));
}

TEST(Copy, ThatFailsMidwayLeavesTheOldTargetAndNoTemporary) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/ventas.app", RandomBytes(std::size_t{64} * 1024));
    folder.WriteFile("backups/V.APP", "the version already there");
    SetModified("backups/V.APP", LocalSeconds(2014, 7, 5, 9, 30, 0), 0);
    const std::string tree = folder.Tree();
    const auto file_system = NewRealFileSystem();
    file_system->BeginOperation();
    ASSERT_TRUE(file_system->Exists(".\\BACKUPS\\V.APP"));  // folders listed before the limit

    Status status;
    {
        const FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.set());
        status = file_system->Copy(".\\PROY\\VENTAS.APP", ".\\BACKUPS\\V.APP");
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.kind(), StatusKind::kIoError);
    EXPECT_EQ(status.message(), "cannot copy .\\PROY\\VENTAS.APP to .\\BACKUPS\\V.APP: " +
                                    std::string(strerror(EFBIG)));
    EXPECT_EQ(folder.ReadFile("backups/V.APP"), "the version already there");
    EXPECT_EQ(folder.Modified("backups/V.APP"), Local(2014, 7, 5, 9, 30, 0));
    EXPECT_EQ(folder.Tree(), tree);
}

TEST(CopyBatch, NamesNothingUntilPublishedThenEveryCopyInTheOrderAdded) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", "first state", Local(2014, 7, 5, 9, 30, 15));
    folder.WriteFile("proy/b.app", "second state", Local(2014, 7, 5, 9, 30, 45));
    folder.WriteFile("proy/c.app", RandomBytes(300'000), Local(2015, 1, 2, 3, 4, 5));
    folder.WriteFile("backups/OLD.APP", "the version already there");
    const auto file_system = NewRealFileSystem();
    const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
    ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\SAME.APP").ok());
    ASSERT_TRUE(batch->Add(".\\PROY\\B.APP", ".\\BACKUPS\\SAME.APP").ok());
    ASSERT_TRUE(batch->Add(".\\PROY\\C.APP", ".\\BACKUPS\\OLD.APP").ok());

    // Staged: the bytes are written beside the targets, under hidden names only.
    EXPECT_FALSE(folder.Exists("backups/SAME.APP"));
    EXPECT_EQ(folder.ReadFile("backups/OLD.APP"), "the version already there");
    EXPECT_FALSE(file_system->Exists(".\\BACKUPS\\SAME.APP"));

    const std::vector<Status> outcomes = batch->Publish();
    ASSERT_EQ(outcomes.size(), 3u);
    for (const Status& outcome : outcomes) EXPECT_TRUE(outcome.ok()) << outcome.ToString();
    // Two copies to one name: the later one is what stays, as if copied one after the other.
    EXPECT_EQ(folder.ReadFile("backups/SAME.APP"), "second state");
    EXPECT_EQ(folder.Modified("backups/SAME.APP"), Local(2014, 7, 5, 9, 30, 45));
    EXPECT_TRUE(folder.ReadFile("backups/OLD.APP") == folder.ReadFile("proy/c.app"));
    EXPECT_EQ(folder.Modified("backups/OLD.APP"), Local(2015, 1, 2, 3, 4, 5));
    EXPECT_TRUE(file_system->Exists(".\\BACKUPS\\SAME.APP"));
    EXPECT_EQ(folder.Tree({"proy"}), "backups/OLD.APP (300000)\nbackups/SAME.APP (12)\n");
}

TEST(CopyBatch, DroppedUnpublishedLeavesEverythingAsItWas) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", RandomBytes(100'000));
    folder.WriteFile("backups/OLD.APP", "the version already there");
    const std::string tree = folder.Tree();
    const auto file_system = NewRealFileSystem();
    {
        const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
        ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\OLD.APP").ok());
        ASSERT_TRUE(batch->Add(".\\PROY\\A.APP", ".\\BACKUPS\\NEW.APP").ok());
    }
    EXPECT_EQ(folder.Tree(), tree);
    EXPECT_EQ(folder.ReadFile("backups/OLD.APP"), "the version already there");
}

TEST(CopyBatch, AFailedCopyLeavesItsTargetAsItWasAndTheOthersArePublished) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/a.app", "a bytes");
    folder.WriteFile("backups/KEPT.APP", "protected");
    ASSERT_EQ(chmod("backups/KEPT.APP", 0444), 0);
    folder.WriteFile("backups/FOLDER.APP/inside", "inside");
    const auto real = NewRealFileSystem();
    FaultInjectingFileSystem file_system(*real);
    file_system.FailCall(FileOperation::kCopy, 4);

    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool add_ok;      // staging succeeded
        bool publish_ok;  // the copy is in place
    } const cases[] = {
        {"a good copy", ".\\PROY\\A.APP", ".\\BACKUPS\\ONE.APP", true, true},
        {"a missing source fails when added", ".\\PROY\\NADA.APP", ".\\BACKUPS\\TWO.APP", false,
         false},
        {"a read-only target is refused when added", ".\\PROY\\A.APP", ".\\BACKUPS\\KEPT.APP",
         false, false},
        {"an injected failure never reaches the disk", ".\\PROY\\A.APP", ".\\BACKUPS\\THREE.APP",
         false, false},
        {"a folder under the target's name fails when renamed", ".\\PROY\\A.APP",
         ".\\BACKUPS\\FOLDER.APP", true, false},
        {"a good copy after the failures", ".\\PROY\\A.APP", ".\\BACKUPS\\FOUR.APP", true, true},
    };
    const std::unique_ptr<CopyBatch> batch = file_system.NewCopyBatch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batch->Add(c.from, c.to).ok(), c.add_ok);
    }
    const std::vector<Status> outcomes = batch->Publish();
    ASSERT_EQ(outcomes.size(), std::size(cases));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(outcomes[i].ok(), cases[i].publish_ok) << outcomes[i].ToString();
        if (!outcomes[i].ok()) {
            EXPECT_EQ(
                outcomes[i].message().rfind(
                    std::string("cannot copy ") + cases[i].from + " to " + cases[i].to + ": ", 0),
                0u);
        }
    }
    EXPECT_EQ(folder.ReadFile("backups/KEPT.APP"), "protected");
    EXPECT_EQ(folder.Tree({"proy"}),
              "backups/FOLDER.APP/inside (6)\nbackups/FOUR.APP (7)\nbackups/KEPT.APP (9)\n"
              "backups/ONE.APP (7)\n");
}

TEST(Delete, RemovesAFileAndRefusesAFolder) {
    const char* const kUntouched =
        "backups/V1.APP (2)\nbackups/sub/inside.app (6)\nproy/ventas.app (6)\n";
    struct Case {
        const char* name;
        std::string path;
        StatusKind kind;
        const char* tree_after;  // links left out
        bool link_kept;
    } const cases[] = {
        {"a plain file", ".\\BACKUPS\\V1.APP", StatusKind::kOk,
         "backups/sub/inside.app (6)\nproy/ventas.app (6)\n", true},
        {"a link goes, what it points to stays", ".\\LINKS\\VENTAS.APP", StatusKind::kOk,
         kUntouched, false},
        {"a folder is refused", ".\\BACKUPS\\SUB", StatusKind::kInvalidArgument, kUntouched, true},
        {"a missing file", ".\\BACKUPS\\V2.APP", StatusKind::kNotFound, kUntouched, true},
        {"a name longer than the system allows", kNameTooLong, StatusKind::kInvalidArgument,
         kUntouched, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("proy/ventas.app", "ventas");
        folder.WriteFile("backups/V1.APP", "v1");
        folder.WriteFile("backups/sub/inside.app", "inside");
        folder.MakeFolder("links");
        ASSERT_EQ(symlink("../proy/ventas.app", "links/ventas.app"), 0);
        const auto file_system = NewRealFileSystem();

        const Status status = file_system->Delete(c.path);
        EXPECT_EQ(status.kind(), c.kind) << status.ToString();
        if (!status.ok()) {
            EXPECT_EQ(status.message().rfind("cannot delete " + c.path + ": ", 0), 0u)
                << status.message();
        }
        EXPECT_EQ(folder.Tree({"links"}), c.tree_after);
        EXPECT_EQ(folder.Exists("links/ventas.app"), c.link_kept);
    }
}

TEST(FileSystem, NeverCopiesFromNorDeletesAHiddenOrSystemFile) {
    TempWorkingFolder folder;
    folder.WriteFile("proy/.hidden.app", "hidden");
    folder.WriteFile("backups/.arcavex-1-0.tmp", "a live copy's temporary");
    folder.WriteFile("backups/OLD.APP", "old bytes");
    folder.MakeFolder("special");
    ASSERT_EQ(mkfifo("special/pipe", 0644), 0);
    const std::string tree = folder.Tree({"special"});
    const auto file_system = NewRealFileSystem();
    struct Case {
        const char* name;
        std::function<Status()> operation;
    } const cases[] = {
        {"a hidden source is not copied",
         [&] { return file_system->Copy(".\\PROY\\.HIDDEN.APP", ".\\BACKUPS\\OLD.APP"); }},
        {"a hidden file is not deleted",
         [&] { return file_system->Delete(".\\BACKUPS\\.ARCAVEX-1-0.TMP"); }},
        {"a pipe is not deleted", [&] { return file_system->Delete(".\\SPECIAL\\PIPE"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = c.operation();
        EXPECT_EQ(status.kind(), StatusKind::kInvalidArgument) << status.ToString();
        EXPECT_EQ(folder.Tree({"special"}), tree);
        struct stat info {};
        EXPECT_EQ(lstat("special/pipe", &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

TEST(CopyFileBytes, EveryMechanismCopiesEveryByte) {
    using internal::CopyMechanism;
    const CopyMechanism mechanisms[] = {CopyMechanism::kReflink, CopyMechanism::kCopyFileRange,
                                        CopyMechanism::kReadWrite};
    constexpr std::size_t kKiB = 1024;
    const std::size_t sizes[] = {0, 1, 4095, 256 * kKiB, 256 * kKiB + 1, 1024 * kKiB + 13};
    TempWorkingFolder folder;
    for (const CopyMechanism mechanism : mechanisms) {
        for (const std::size_t size : sizes) {
            SCOPED_TRACE("mechanism " + std::to_string(static_cast<int>(mechanism)) + ", " +
                         std::to_string(size) + " bytes");
            const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
            folder.WriteFile("source", bytes);
            const int source = open("source", O_RDONLY);
            const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(source, 0);
            ASSERT_GE(target, 0);
            EXPECT_EQ(internal::CopyFileBytes(source, target, mechanism, UINT64_MAX), 0);
            close(source);
            close(target);
            EXPECT_TRUE(folder.ReadFile("target") == bytes);
        }
    }
}

TEST(CopyFileBytes, CopyFileRangeAndReadWriteStopAtTheMostBytesAsked) {
    // A source that grew since it was listed is copied as far as the listing saw (a clone takes
    // it whole, and the copy compares the length it got).
    using internal::CopyMechanism;
    const std::string bytes = RandomBytes(1024 * 1024 + 13, 7);
    TempWorkingFolder folder;
    folder.WriteFile("source", bytes);
    for (const CopyMechanism mechanism :
         {CopyMechanism::kCopyFileRange, CopyMechanism::kReadWrite}) {
        for (const std::size_t most : {std::size_t{0}, std::size_t{1}, std::size_t{300} * 1024,
                                       bytes.size(), bytes.size() + 1}) {
            SCOPED_TRACE("mechanism " + std::to_string(static_cast<int>(mechanism)) + ", at most " +
                         std::to_string(most));
            const int source = open("source", O_RDONLY);
            const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(source, 0);
            ASSERT_GE(target, 0);
            EXPECT_EQ(internal::CopyFileBytes(source, target, mechanism, UINT64_MAX, most), 0);
            close(source);
            close(target);
            EXPECT_TRUE(folder.ReadFile("target") == bytes.substr(0, most));
        }
    }
}

TEST(CopyFileBytes, StopsAtTheWriteLimitAsOnAFullDisk) {
    struct Case {
        const char* name;
        std::uint64_t limit;
        int error;
        std::size_t written;
    } const cases[] = {
        {"no room at all", 0, ENOSPC, 0},
        {"room for part of the first chunk", 1000, ENOSPC, 1000},
        {"room for one byte less than the file", 300'000 - 1, ENOSPC, 300'000 - 1},
        {"room for exactly the file", 300'000, 0, 300'000},
        {"room to spare", 300'001, 0, 300'000},
    };
    TempWorkingFolder folder;
    const std::string bytes = RandomBytes(300'000);
    folder.WriteFile("source", bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int source = open("source", O_RDONLY);
        const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(source, 0);
        ASSERT_GE(target, 0);
        EXPECT_EQ(
            internal::CopyFileBytes(source, target, internal::CopyMechanism::kReflink, c.limit),
            c.error);
        close(source);
        close(target);
        EXPECT_TRUE(folder.ReadFile("target") == bytes.substr(0, c.written));
    }
}

// What a copy's hook heard: each count of bytes written, checked to come at least a step apart,
// the last one within a step of the end of a source of `size` bytes.
void ExpectToldEveryStep(const std::vector<std::uint64_t>& told, std::uint64_t size) {
    ASSERT_GE(told.size(), size / kCopyProgressBytes - 1);
    ASSERT_FALSE(told.empty());
    std::uint64_t previous = 0;
    for (const std::uint64_t copied : told) {
        EXPECT_GE(copied, previous + kCopyProgressBytes);
        previous = copied;
    }
    EXPECT_LE(told.back(), size);
    EXPECT_GT(told.back() + kCopyProgressBytes, size);
}

TEST(CopyFileBytes, TellsItsHookOfTheBytesWrittenEveryFewMiB) {
    using internal::CopyMechanism;
    const std::string bytes = RandomBytes(2 * kCopyProgressBytes + 13, 11);
    TempWorkingFolder folder;
    folder.WriteFile("source", bytes);
    for (const CopyMechanism mechanism :
         {CopyMechanism::kCopyFileRange, CopyMechanism::kReadWrite}) {
        SCOPED_TRACE("mechanism " + std::to_string(static_cast<int>(mechanism)));
        const int source = open("source", O_RDONLY);
        const int target = open("target", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(source, 0);
        ASSERT_GE(target, 0);
        std::vector<std::uint64_t> told;
        const internal::CopiedBytes hook = [&told](std::uint64_t copied) {
            told.push_back(copied);
        };
        EXPECT_EQ(internal::CopyFileBytes(source, target, mechanism, UINT64_MAX, UINT64_MAX, hook),
                  0);
        close(source);
        close(target);
        EXPECT_TRUE(folder.ReadFile("target") == bytes);
        ExpectToldEveryStep(told, bytes.size());
    }
}

TEST(CopyBatch, TellsItsProgressOfEachLongCopyWithTheSourcesSize) {
    TempWorkingFolder folder;
    if (testing_support::ClonesCopies()) GTEST_SKIP() << "copies here are clones, made in one step";
    const std::string big = RandomBytes(3 * kCopyProgressBytes + 5, 3);
    folder.WriteFile("proy/small.app", "a few bytes");
    folder.WriteFile("proy/big.app", big);
    folder.MakeFolder("backups");
    const auto real = NewRealFileSystem();
    FaultInjectingFileSystem injector(*real);
    // The fault injector hands the hook on to the batch it wraps.
    for (FileSystem* file_system :
         {static_cast<FileSystem*>(real.get()), static_cast<FileSystem*>(&injector)}) {
        SCOPED_TRACE(file_system == real.get() ? "real" : "through the fault injector");
        const std::unique_ptr<CopyBatch> batch = file_system->NewCopyBatch();
        std::vector<std::uint64_t> told;
        bool whole_size = true;
        batch->SetProgress([&](std::uint64_t copied, std::uint64_t total) {
            told.push_back(copied);
            whole_size = whole_size && total == big.size();
        });
        ASSERT_TRUE(batch->Add(".\\PROY\\SMALL.APP", ".\\BACKUPS\\SMALL.APP").ok());
        EXPECT_TRUE(told.empty());
        ASSERT_TRUE(batch->Add(".\\PROY\\BIG.APP", ".\\BACKUPS\\BIG.APP").ok());
        ExpectToldEveryStep(told, big.size());
        EXPECT_TRUE(whole_size);
        for (const Status& outcome : batch->Publish()) {
            EXPECT_TRUE(outcome.ok()) << outcome.ToString();
        }
        EXPECT_TRUE(folder.ReadFile("backups/BIG.APP") == big);
    }
}

TEST(FileSystem, TellsItsTemporaryNoticeWhereEachCopyMakesItsTemporaryAndAFailedNoticeRefusesIt) {
    TempWorkingFolder folder;
    folder.WriteFile("backups/v.app", "stored");
    folder.WriteFile("real/work.app", "working");
    folder.MakeFolder("proy");
    ASSERT_EQ(symlink("../real/work.app", "proy/work.app"), 0);
    const auto real = NewRealFileSystem();
    FaultInjectingFileSystem injector(*real);
    const std::string real_folder = std::filesystem::canonical(folder.path() / "real").string();
    for (FileSystem* file_system :
         {static_cast<FileSystem*>(real.get()), static_cast<FileSystem*>(&injector)}) {
        SCOPED_TRACE(file_system == real.get() ? "real" : "through the fault injector");
        std::vector<std::string> told;
        Status answer = Status::Ok();
        file_system->SetTemporaryNotice([&](const std::string& native_folder) {
            told.push_back(native_folder);
            return answer;
        });
        // Through the link, the temporary is made beside the file it points to.
        ASSERT_TRUE(file_system->Copy(".\\BACKUPS\\V.APP", ".\\PROY\\WORK.APP").ok());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(std::filesystem::canonical(told[0]).string(), real_folder);
        EXPECT_EQ(folder.ReadFile("real/work.app"), "stored");

        folder.WriteFile("real/work.app", "working");
        answer = Status::IoError("the journal cannot be written");
        const Status refused = file_system->Copy(".\\BACKUPS\\V.APP", ".\\PROY\\WORK.APP");
        EXPECT_NE(refused.message().find("the journal cannot be written"), std::string::npos)
            << refused.ToString();
        EXPECT_EQ(folder.ReadFile("real/work.app"), "working");
        for (const char* place : {"real", "proy"}) {  // no temporary was made
            for (const auto& entry : std::filesystem::directory_iterator(folder.path() / place)) {
                EXPECT_EQ(entry.path().filename().string(), "work.app") << place;
            }
        }
        file_system->SetTemporaryNotice({});
    }
}

TEST(FaultInjectingFileSystem, FailsExactlyTheNthCallCountedFromWhenItWasSet) {
    struct Case {
        const char* name;
        FileOperation operation;
        int nth;
    } const cases[] = {
        {"the next examine", FileOperation::kExamine, 1},
        {"the third examine", FileOperation::kExamine, 3},
        {"the second copy", FileOperation::kCopy, 2},
        {"the third delete", FileOperation::kDelete, 3},
    };
    constexpr int kCalls = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.MakeFolder("backups");
        for (int i = 0; i <= kCalls; ++i) folder.WriteFile("f" + std::to_string(i), "bytes");
        const auto real = NewRealFileSystem();
        FaultInjectingFileSystem file_system(*real);
        const auto call = [&](int i) {
            const std::string name = ".\\F" + std::to_string(i);
            switch (c.operation) {
                case FileOperation::kExamine: return file_system.Examine(name).entry.has_value();
                case FileOperation::kCopy:
                    return file_system.Copy(name, ".\\BACKUPS\\F" + std::to_string(i)).ok();
                case FileOperation::kDelete: return file_system.Delete(name).ok();
            }
            return false;
        };
        ASSERT_TRUE(call(0));  // made before the failure is set: not counted towards it
        file_system.FailCall(c.operation, c.nth);
        for (int i = 1; i <= kCalls; ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            EXPECT_EQ(call(i), i != c.nth);
            // A failed call never reached the files.
            if (c.operation == FileOperation::kCopy) {
                EXPECT_EQ(folder.Exists("backups/F" + std::to_string(i)), i != c.nth);
            }
            if (c.operation == FileOperation::kDelete) {
                EXPECT_EQ(folder.Exists("f" + std::to_string(i)), i == c.nth);
            }
        }
        EXPECT_EQ(file_system.Calls(c.operation), kCalls + 1);
    }
}

TEST(FaultInjectingFileSystem, AFailedExamineReportsAPathThatCannotBeExamined) {
    TempWorkingFolder folder;
    folder.WriteFile("ventas.app", "bytes");
    const auto real = NewRealFileSystem();
    FaultInjectingFileSystem file_system(*real);
    file_system.FailCall(FileOperation::kExamine, 1);
    EXPECT_EQ(file_system.Examine(".\\VENTAS.APP"), (PathInfo{true, std::nullopt}));
    EXPECT_TRUE(file_system.Examine(".\\VENTAS.APP").entry.has_value());
}

TEST(FaultInjectingFileSystem, TearsTheNthCopyPartwayAndNothingTornIsLeft) {
    struct Case {
        const char* name;
        std::uint64_t bytes_written;
        bool ok;
    } const cases[] = {
        {"before the first byte", 0, false},
        {"after part of the first chunk", 1000, false},
        {"after several chunks", 700'000, false},
        {"one byte short of the whole file", 800'000 - 1, false},
        {"a source that fits is copied whole", 800'000, true},
    };
    const std::string bytes = RandomBytes(800'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkingFolder folder;
        folder.WriteFile("ventas.app", bytes);
        folder.WriteFile("backups/V.APP", "the version already there");
        const auto real = NewRealFileSystem();
        FaultInjectingFileSystem file_system(*real);
        file_system.FailCopyPartway(2, c.bytes_written);

        ASSERT_TRUE(file_system.Copy(".\\VENTAS.APP", ".\\BACKUPS\\FIRST.APP").ok());
        const Status status = file_system.Copy(".\\VENTAS.APP", ".\\BACKUPS\\V.APP");
        EXPECT_EQ(status.ok(), c.ok) << status.ToString();
        if (c.ok) {
            EXPECT_TRUE(folder.ReadFile("backups/V.APP") == bytes);
        } else {
            EXPECT_EQ(status.message(), "cannot copy .\\VENTAS.APP to .\\BACKUPS\\V.APP: " +
                                            std::string(strerror(ENOSPC)));
            EXPECT_EQ(folder.ReadFile("backups/V.APP"), "the version already there");
        }
        EXPECT_EQ(folder.Tree(), "backups/FIRST.APP (800000)\nbackups/V.APP (" +
                                     std::to_string(c.ok ? bytes.size() : 25) +
                                     ")\nventas.app (800000)\n");
    }
}

}  // namespace
}  // namespace platform
