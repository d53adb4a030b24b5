// The one interface through which everything above the platform touches files: examining a
// path, testing that it exists, copying files crash-safely (one, or a batch flushed together)
// and deleting one.
//
// Every path given to it is a catalogue path in the Windows form (".\BACKUPS\X.APP",
// "/HOME/ANA/PROY/VENTAS.APP"); the file system resolves it to a native path itself, ignoring
// letter case, through folder listings it keeps for the length of one operation. Callers never
// build native paths.
//
// Sentinels and errors:
//   missing          Examine gives exists == false and no entry; Exists gives false. Copy and
//                    Delete of a missing file fail with StatusKind::kNotFound.
//   not a file       a folder, a hidden file or a system file: Examine gives exists == true and
//                    no entry. Copy refuses such a source and Delete such a path.
//   cannot examine   a path the system will not stat for a reason other than its absence (no
//                    permission, a loop of links, an I/O error): exists == true and no entry,
//                    so that nobody takes a file that may be there for one that is gone.
//   too long         a path longer than the system allows: Examine and Exists report it
//                    missing; Copy and Delete fail with StatusKind::kInvalidArgument.
//   in use           a file another program holds open without sharing it (Windows): Copy
//                    and Delete fail with StatusKind::kInUse, "in use by another program".
//   other failures   StatusKind::kIoError. A failed Status's message is a whole sentence
//                    naming the operation, both paths and the system's reason ("cannot copy
//                    A to B: No space left on device"); its path is the catalogue path at
//                    fault (the source when it could not be read, otherwise the target).
// No call throws. A FileSystem is not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/content_hash.h"
#include "platform/status.h"

namespace platform {

// A plain file as a directory listing shows it.
struct DirectoryEntry {
    std::uint32_t size = 0;    // the low 32 bits of the size in bytes
    DayNumber date = kNoDate;  // local modification date
    ClockTime time = kNoTime;  // local modification time in whole seconds; 0 at 00:00:00
    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

struct PathInfo {
    bool exists = false;                  // anything, file or folder, is at the path
    std::optional<DirectoryEntry> entry;  // present only for a plain file
    friend bool operator==(const PathInfo&, const PathInfo&) = default;
};

// Told during a long copy, every kCopyProgressBytes written, how many bytes of it are written
// so far and how many the source held when it was opened, so that a window can repaint
// meanwhile. Called between two writes of the copy, on its own thread.
using CopyProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;
inline constexpr std::uint64_t kCopyProgressBytes = std::uint64_t{8} << 20;

// What a copy does with a symbolic link found under its target's name.
enum class LinkAtTarget {
    // A working file kept as a link: the copy goes into the file at the end of the link's
    // chain, through a temporary in that file's folder, and the link stays.
    kFollow,
    // A name in a folder that others may write (the backup folder): the copy replaces the link
    // itself, and nothing the link leads to is read, written or created.
    kReplace,
};

// Copies made durable together, so that many share the disk's flushes. Add writes a copy's
// bytes to a temporary in its target's folder (named with a leading "." so it never looks like
// a version); Publish flushes every temporary to disk, renames each over its target in the
// order added, and flushes each target folder once. Nothing is named before Publish, so a
// crash at any moment leaves at most temporaries behind, never a torn file under a target's
// name, and every target stays exactly as it was until its own rename. A batch dropped
// without Publish removes its temporaries. Not thread-safe.
class CopyBatch {
public:
    virtual ~CopyBatch() = default;

    // Stages a copy of the plain file `from` over `to` (same bytes, same modification time, the
    // source's permission bits with the owner's write bit added). A target its owner made
    // read-only is refused (StatusKind::kInvalidArgument). A failure leaves nothing behind and
    // is Publish's outcome for this copy as well. The target's folder must exist. A target that
    // is a symbolic link is dealt with as `links` says.
    Status Add(std::string_view from, std::string_view to,
               LinkAtTarget links = LinkAtTarget::kFollow) {
        return AddCopy(from, to, nullptr, links);
    }

    // Add, for a source whose listing gave `listed`: the copy is of that state of the file.
    // A source that no longer lists so when it is opened, or that changes while it is read
    // (its size or modification time moves), fails with StatusKind::kChanged; at most the
    // bytes the source held when it was opened are read, so a file that keeps growing does
    // not keep the copy going.
    Status AddAsListed(std::string_view from, std::string_view to, const DirectoryEntry& listed,
                       LinkAtTarget links = LinkAtTarget::kFollow) {
        return AddCopy(from, to, &listed, links);
    }

    // `progress` hears of the bytes of every copy staged from now on (none: nobody does).
    virtual void SetProgress(CopyProgress progress) = 0;

    // Every copy staged from now on also reckons the content hash of the bytes it moves, as it
    // moves them (no second read), so it moves them through memory, never by a clone.
    virtual void HashCopies() {}
    // The content hash and size of the bytes the copy added `added`-th (from 0) wrote, when
    // it was staged whole while HashCopies held; none otherwise (a batch that cannot hash).
    virtual std::optional<FileContent> ContentOf(std::size_t added) const {
        static_cast<void>(added);
        return std::nullopt;
    }

    // The outcome of each Add, in the order added. A copy that could not be flushed or renamed
    // leaves its target as it was. When flushing a folder fails after the renames, the new
    // bytes are in place under their names but may not survive a power cut: those copies get
    // StatusKind::kNotDurable. Called once.
    virtual std::vector<Status> Publish() = 0;

private:
    // Add or AddAsListed (`listed` null for Add).
    virtual Status AddCopy(std::string_view from, std::string_view to, const DirectoryEntry* listed,
                           LinkAtTarget links) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Forgets the cached folder listings, so that files made or removed by others since are
    // seen. Called at the start of each operation (a backup pass, a restore, a pruning).
    virtual void BeginOperation() = 0;

    // Names in this catalogue folder (the backup folder) are found by their spellings rather
    // than through its listing (PathResolver::ProbeNamesIn), as nearly all of them are there
    // exactly as asked and the folder may hold a million. Where the file system ignores
    // letter case there is nothing to do.
    virtual void ProbeNamesIn(std::string_view /*catalogue_folder*/) {}

    // One stat of the path, links followed. The entry is present only for a plain file: none
    // for a folder, a hidden file (POSIX: a name starting with "."), a system file (POSIX:
    // anything but a regular file once links are followed) or a path that cannot be examined.
    virtual PathInfo Examine(std::string_view path) = 0;

    // Examine of each path, in order. A file system may find all their names before it asks
    // the system of any (a walk over many files does this a page of rows at a time): one
    // name's lookup then need not wait for the memory that the last stat pushed out.
    virtual std::vector<PathInfo> ExamineEach(const std::vector<std::string_view>& paths);

    // Examine(path).exists, for callers that only ask whether a file or folder is there.
    virtual bool Exists(std::string_view path) = 0;

    // A batch of copies published together (CopyBatch). It must not outlive this.
    virtual std::unique_ptr<CopyBatch> NewCopyBatch() = 0;

    // Replaces the file `to` (or creates it) with a copy of the plain file `from`, as a batch
    // of one: the copy is durable under its name when this returns successfully, and a
    // failure leaves the target exactly as it was (see CopyBatch for the one exception).
    virtual Status Copy(std::string_view from, std::string_view to);

    // The copy of Copy's base (a batch of one) telling `progress` of the bytes of a long copy,
    // for a restore that a window shows.
    Status CopyTelling(std::string_view from, std::string_view to, const CopyProgress& progress);

    // Removes a file (a link itself, not what it points to). A folder, a hidden file or a
    // system file is refused with StatusKind::kInvalidArgument and left as it is.
    virtual Status Delete(std::string_view path) = 0;

    // Told, with the native folder, before a copy makes its temporary there (for a target kept
    // as a symbolic link, the folder of the file it points to); a failure refuses that copy,
    // which then makes nothing and fails with the notice's reason. An operation uses it to
    // note where a crash could leave temporaries before any is made. None at first; an empty
    // function ends it.
    using TemporaryNotice = std::function<Status(const std::string& native_folder)>;
    virtual void SetTemporaryNotice(TemporaryNotice notice) = 0;

    // The native folder in which a copy onto `to` makes its temporary (for `links` kFollow and a
    // target kept as a symbolic link, the folder of the file it leads to), as TemporaryNotice
    // is told it.
    virtual std::string TemporaryFolderOf(std::string_view to, LinkAtTarget links) = 0;
};

// What a copy of the real file system may do: a program never limits it; a test narrows it to
// see what the code itself does with a disk that fills up or cannot write its cache back.
struct CopyLimits {
    // Once this many bytes are written to the temporary, the next write fails as it would on a
    // full disk. A source no longer than the limit is copied whole.
    std::uint64_t write_limit = UINT64_MAX;
    bool flush_fails = false;         // the temporary's flush fails
    bool folder_flush_fails = false;  // the flush of the folder after the rename fails
};

struct FileSystemOptions {
    // Asked as each copy is staged, in the order staged, for its limits; none: no limits.
    std::function<CopyLimits()> limits_of_next_copy;
};

// How often RetryWhileInUse tries, and how long it waits before the second try (doubled before
// each later one): a program that holds a file for a moment (a scanner, an editor saving) has
// let go of it by then, one that keeps it open is left for the next operation.
inline constexpr int kInUseAttempts = 4;
inline constexpr int kFirstInUseWaitMs = 100;

// Runs `attempt` until it gives anything but StatusKind::kInUse, at most kInUseAttempts times,
// waiting between tries; returns its last outcome.
Status RetryWhileInUse(const std::function<Status()>& attempt);

// The file system of this machine, with its own folder-listing cache.
std::unique_ptr<FileSystem> NewRealFileSystem(FileSystemOptions options = {});

}  // namespace platform
