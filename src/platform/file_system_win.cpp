// The file system on Windows: the wide-character calls, the long-path prefix past 259
// characters, hidden and system attributes as the listing shows them, times kept to the
// 100 ns, and a copy that writes a temporary beside the target, flushes it and moves it over
// the target with write-through.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/handle_win.h"
#include "platform/link_target.h"
#include "platform/native_file.h"
#include "platform/operation_lock.h"
#include "platform/path.h"
#include "platform/wide_win.h"

namespace platform {
namespace {

using internal::OpenNative;
using internal::UniqueHandle;
using internal::WidePath;

// What one look at a path gives: its attributes, size and modification time.
struct FileState {
    DWORD attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // 100 ns ticks
};

FileState StateOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwFileAttributes,
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            internal::TicksOf(info.ftLastWriteTime)};
}

// A name starting with "." is hidden as on POSIX, so that the program's own files (its lock,
// its journal, its temporaries) never show as watched files or versions on either system.
bool IsHidden(const std::string& native_path, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ||
           SplitNativePath(native_path).second.starts_with('.');
}

bool IsSystem(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0;
}

bool IsPlainVisibleFile(const std::string& native_path, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !IsHidden(native_path, attributes) &&
           !IsSystem(attributes);
}

// What a listing shows of a plain file, its time in local time as `modified`.
DirectoryEntry EntryOf(const FileState& state, LocalStamp modified) {
    return {static_cast<std::uint32_t>(state.size), modified.date, modified.time};
}

std::int64_t ModifiedSeconds(const FileState& state) {
    return internal::UnixSecondsOf(state.modified);
}

// The path's state, links followed; false with the system's error when it cannot be had.
bool Look(const std::string& native_path, FileState& state, DWORD& error) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(native_path).c_str(), GetFileExInfoStandard, &data)) {
        error = GetLastError();
        return false;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        state = {data.dwFileAttributes,
                 (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                 internal::TicksOf(data.ftLastWriteTime)};
        return true;
    }
    // A link: what it points to, through a handle opened along it.
    const UniqueHandle file = OpenNative(native_path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        error = GetLastError();
        return false;
    }
    state = StateOf(info);
    return true;
}

// A path no Windows file system can hold: a name past 255 UTF-16 units or a whole path past
// 32767. Systems differ in what they answer for one (not found, a bad name, too long); it is
// always refused as an invalid argument, as on POSIX.
bool CannotExist(std::string_view path) {
    constexpr std::size_t kMostNameUnits = 255;
    constexpr std::size_t kMostPathUnits = 32767;
    const std::wstring wide = internal::Widen(path);
    if (wide.size() > kMostPathUnits) return true;
    std::size_t name_start = 0;
    for (std::size_t at = 0; at <= wide.size(); ++at) {
        if (at == wide.size() || wide[at] == L'\\' || wide[at] == L'/') {
            if (at - name_start > kMostNameUnits) return true;
            name_start = at + 1;
        }
    }
    return false;
}

// Another program holds the file open without sharing it (or has locked a part of it).
bool MeansInUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

Status Failure(DWORD error, const std::string& what, std::string_view at_fault) {
    std::string path(at_fault);
    if (MeansInUse(error)) {
        return Status::InUse(
            what + ": in use by another program (" + SystemErrorText(static_cast<int>(error)) + ")",
            std::move(path));
    }
    std::string message = what + ": " + SystemErrorText(static_cast<int>(error));
    if (error == ERROR_FILENAME_EXCED_RANGE ||
        (internal::MeansAbsent(error) && CannotExist(path))) {
        return Status::InvalidArgument(std::move(message), std::move(path));
    }
    if (internal::MeansAbsent(error)) return Status::NotFound(std::move(message), std::move(path));
    return Status::IoError(std::move(message), std::move(path));
}

// The file a copy onto the catalogue path `to` replaces.
std::string NativeTarget(PathResolver& resolver, std::string_view to, LinkAtTarget links) {
    std::string native = resolver.Resolve(to);
    return links == LinkAtTarget::kFollow ? internal::LinkTarget(native) : native;
}

class RealFileSystem final : public FileSystem {
public:
    explicit RealFileSystem(FileSystemOptions options) : options_(std::move(options)) {}
    void BeginOperation() override {
        resolver_.ForgetListings();
        stamps_ = {};
    }
    PathInfo Examine(std::string_view path) override;
    bool Exists(std::string_view path) override { return Examine(path).exists; }
    std::unique_ptr<CopyBatch> NewCopyBatch() override;
    Status Delete(std::string_view path) override;
    void SetTemporaryNotice(TemporaryNotice notice) override {
        temporary_notice_ = std::move(notice);
    }
    std::string TemporaryFolderOf(std::string_view to, LinkAtTarget links) override {
        return std::string(SplitNativePath(NativeTarget(resolver_, to, links)).first);
    }

private:
    FileSystemOptions options_;
    PathResolver resolver_;
    LocalStamps stamps_;  // of the files examined in this operation
    TemporaryNotice temporary_notice_;
};

PathInfo RealFileSystem::Examine(std::string_view path) {
    const std::string native = resolver_.Resolve(path);
    FileState state;
    DWORD error = 0;
    PathInfo result;
    if (!Look(native, state, error)) {
        result.exists = !internal::MeansAbsent(error);
        return result;
    }
    result.exists = true;
    if (IsPlainVisibleFile(native, state.attributes)) {
        result.entry = EntryOf(state, stamps_.Of(ModifiedSeconds(state)));
    }
    return result;
}

// One staged copy: its temporary, already holding the bytes, and where it goes.
struct StagedCopy {
    std::string what;       // "cannot copy A to B", the start of any failure's message
    std::string to;         // the target's catalogue path
    std::string native_to;  // the target, resolved
    std::string temporary;  // empty once the copy failed or was moved into place
    UniqueHandle file;      // the temporary, open until it is flushed
    Status outcome = Status::Ok();
    CopyLimits limits;
    LinkAtTarget links = LinkAtTarget::kFollow;
    std::optional<FileContent> content;  // of the bytes written, when hashed
};

class RealCopyBatch final : public CopyBatch {
public:
    RealCopyBatch(PathResolver& resolver, const FileSystem::TemporaryNotice& temporary_notice,
                  const FileSystemOptions& options)
        : resolver_(resolver), temporary_notice_(temporary_notice), options_(options) {}
    void SetProgress(CopyProgress progress) override { progress_ = std::move(progress); }
    void HashCopies() override { hashing_ = true; }
    std::optional<FileContent> ContentOf(std::size_t added) const override {
        return added < contents_.size() ? contents_[added] : std::nullopt;
    }
    ~RealCopyBatch() override {
        for (StagedCopy& copy : copies_) Discard(copy);
    }
    std::vector<Status> Publish() override;

private:
    Status AddCopy(std::string_view from, std::string_view to, const DirectoryEntry* listed,
                   LinkAtTarget links) override;
    Status Stage(std::string_view from, StagedCopy& copy, const DirectoryEntry* listed);
    static void Discard(StagedCopy& copy) {
        copy.file = UniqueHandle();
        if (!copy.temporary.empty()) RemoveFileQuietly(std::exchange(copy.temporary, {}));
    }

    PathResolver& resolver_;
    const FileSystem::TemporaryNotice& temporary_notice_;
    const FileSystemOptions& options_;
    CopyProgress progress_;
    std::vector<StagedCopy> copies_;
    bool hashing_ = false;
    std::vector<std::optional<FileContent>> contents_;  // of every copy added, in that order
};

Status RealCopyBatch::AddCopy(std::string_view from, std::string_view to,
                              const DirectoryEntry* listed, LinkAtTarget links) {
    StagedCopy& copy = copies_.emplace_back();
    copy.what = "cannot copy " + std::string(from) + " to " + std::string(to);
    copy.to = std::string(to);
    if (options_.limits_of_next_copy) copy.limits = options_.limits_of_next_copy();
    copy.links = links;
    copy.outcome = Stage(from, copy, listed);
    if (!copy.outcome.ok()) Discard(copy);
    contents_.push_back(copy.outcome.ok() ? copy.content : std::nullopt);
    return copy.outcome;
}

Status RealCopyBatch::Stage(std::string_view from, StagedCopy& copy, const DirectoryEntry* listed) {
    const std::string& what = copy.what;
    const std::string native_from = resolver_.Resolve(from);
    copy.native_to = NativeTarget(resolver_, copy.to, copy.links);

    const std::string not_plain = what + ": not a plain visible file";
    const UniqueHandle source = OpenNative(native_from, GENERIC_READ, OPEN_EXISTING);
    if (!source) {
        const DWORD error = GetLastError();
        // A folder cannot be opened as a file ("access denied"): it is no plain file.
        const DWORD attributes = GetFileAttributesW(WidePath(native_from).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return Status::InvalidArgument(not_plain, std::string(from));
        }
        return Failure(error, what, from);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(source.get(), &info)) {
        return Failure(GetLastError(), what, from);
    }
    const FileState before = StateOf(info);
    if (GetFileType(source.get()) != FILE_TYPE_DISK ||
        !IsPlainVisibleFile(native_from, before.attributes)) {
        return Status::InvalidArgument(not_plain, std::string(from));
    }
    if (listed != nullptr &&
        EntryOf(before, LocalStampFromUnixSeconds(ModifiedSeconds(before))) != *listed) {
        return Status::Changed(what + ": the file changed since it was listed", std::string(from));
    }

    // A file its owner made read-only is not replaced, as Windows' own copy refuses it: a
    // restore must not overwrite a working file the user protected.
    const DWORD existing = GetFileAttributesW(WidePath(copy.native_to).c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (existing & FILE_ATTRIBUTE_READONLY) != 0) {
        return Status::InvalidArgument(what + ": the target is read-only", copy.to);
    }

    // A target another program holds open without sharing cannot be replaced: said before
    // any temporary is made, in the words of the program holding it.
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const UniqueHandle target = OpenNative(copy.native_to, DELETE, OPEN_EXISTING);
        const DWORD error = target ? 0 : GetLastError();
        if (MeansInUse(error)) return Failure(error, what, copy.to);
    }

    if (temporary_notice_) {
        const std::string folder(SplitNativePath(copy.native_to).first);
        if (const Status noted = temporary_notice_(folder); !noted.ok()) {
            return Status::IoError(what + ": " + noted.message(), copy.to);
        }
    }
    for (int attempt = 0; attempt < 100 && !copy.file; ++attempt) {
        copy.temporary = JoinNativePath(SplitNativePath(copy.native_to).first, CopyTemporaryName());
        copy.file = OpenNative(copy.temporary, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
        if (!copy.file) {
            const DWORD error = GetLastError();
            copy.temporary.clear();
            if (error != ERROR_FILE_EXISTS) return Failure(error, what, copy.to);
        }
    }
    if (!copy.file) return Failure(ERROR_FILE_EXISTS, what, copy.to);
    // A copy of a listed state reads no further than the bytes that state held.
    const std::uint64_t most_bytes = listed != nullptr ? before.size : UINT64_MAX;
    std::function<void(std::uint64_t)> copied;
    if (progress_) copied = [this, &before](std::uint64_t bytes) { progress_(bytes, before.size); };
    std::optional<ContentHasher> hasher;
    if (hashing_) hasher.emplace();
    if (const DWORD error =
            internal::CopyFileBytes(source.get(), copy.file.get(), copy.limits.write_limit,
                                    most_bytes, copied, hasher ? &*hasher : nullptr);
        error != 0) {
        return Failure(error, what, copy.to);
    }
    if (listed != nullptr) {
        BY_HANDLE_FILE_INFORMATION after;
        LARGE_INTEGER written;
        if (!GetFileInformationByHandle(source.get(), &after)) {
            return Failure(GetLastError(), what, from);
        }
        if (!GetFileSizeEx(copy.file.get(), &written))
            return Failure(GetLastError(), what, copy.to);
        const FileState now = StateOf(after);
        if (now.size != before.size || now.modified != before.modified ||
            static_cast<std::uint64_t>(written.QuadPart) != before.size) {
            return Status::Changed(what + ": the file changed while it was copied",
                                   std::string(from));
        }
    }
    // The source's times to the 100 ns; no attribute is carried over, so the copy is always
    // writable and a later copy under the same name can replace it.
    if (!SetFileTime(copy.file.get(), &info.ftCreationTime, &info.ftLastAccessTime,
                     &info.ftLastWriteTime)) {
        return Failure(GetLastError(), what, copy.to);
    }
    if (hasher) copy.content = hasher->Content();
    return Status::Ok();
}

std::vector<Status> RealCopyBatch::Publish() {
    // Every temporary is flushed before any is moved into place: the flushes of a batch come
    // after all its bytes are written.
    for (StagedCopy& copy : copies_) {
        if (!copy.outcome.ok()) continue;
        DWORD error = 0;
        if (copy.limits.flush_fails) {
            error = ERROR_WRITE_FAULT;
        } else if (!FlushFileBuffers(copy.file.get())) {
            error = GetLastError();
        }
        if (const DWORD closed = copy.file.Close(); error == 0) error = closed;
        if (error != 0) {
            copy.outcome = Failure(error, copy.what, copy.to);
            Discard(copy);
        }
    }
    for (StagedCopy& copy : copies_) {
        if (!copy.outcome.ok()) continue;
        if (!MoveFileExW(WidePath(copy.temporary).c_str(), WidePath(copy.native_to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            copy.outcome = Failure(GetLastError(), copy.what, copy.to);
            Discard(copy);
            continue;
        }
        copy.temporary.clear();
        resolver_.NoteCreated(copy.native_to);
        // The write-through move is the step that makes the new name durable; a failed
        // folder flush among the copy's limits stands for it failing after the move.
        if (copy.limits.folder_flush_fails) {
            copy.outcome = Status::NotDurable(
                copy.what + ": in place, durability unknown (the move could not be flushed: " +
                    SystemErrorText(ERROR_WRITE_FAULT) + ")",
                copy.to);
        }
    }
    std::vector<Status> outcomes;
    outcomes.reserve(copies_.size());
    for (StagedCopy& copy : copies_) outcomes.push_back(std::move(copy.outcome));
    copies_.clear();
    return outcomes;
}

std::unique_ptr<CopyBatch> RealFileSystem::NewCopyBatch() {
    return std::make_unique<RealCopyBatch>(resolver_, temporary_notice_, options_);
}

Status RealFileSystem::Delete(std::string_view path) {
    const std::string native = resolver_.Resolve(path);
    const std::string what = "cannot delete " + std::string(path);
    // The path's own attributes, a link's and not what it points to: only files go, and links
    // themselves; a folder, a hidden file or a system file never does.
    const DWORD attributes = GetFileAttributesW(WidePath(native).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const char* refusal = nullptr;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            refusal = "it is a folder";
        } else if (IsHidden(native, attributes)) {
            refusal = "it is a hidden file";
        } else if (IsSystem(attributes)) {
            refusal = "it is a system file";
        }
        if (refusal != nullptr) {
            return Status::InvalidArgument(what + ": " + refusal, std::string(path));
        }
    }
    if (DeleteFileW(WidePath(native).c_str())) {
        resolver_.NoteRemoved(native);
        return Status::Ok();
    }
    return Failure(GetLastError(), what, path);
}

}  // namespace

std::unique_ptr<FileSystem> NewRealFileSystem(FileSystemOptions options) {
    return std::make_unique<RealFileSystem>(std::move(options));
}

}  // namespace platform
