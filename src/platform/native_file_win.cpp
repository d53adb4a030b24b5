// Whole files by native path on Windows, through the wide-character calls.
#include <windows.h>

#include <functional>

#include "platform/handle_win.h"
#include "platform/native_file.h"
#include "platform/native_file_internal.h"
#include "platform/path.h"
#include "platform/wide_win.h"

namespace platform {
namespace {

using internal::OpenNative;
using internal::UniqueHandle;
using internal::WidePath;

// Takes the code as an argument because some callers delete a temporary between the failure and
// the report, which can change GetLastError().
Status Failure(DWORD error, const std::string& native_path) {
    return Status::IoError(SystemErrorText(static_cast<int>(error)), native_path);
}

// A new temporary beside `target`, filled by `fill` (0 or the system's error), flushed and
// closed; one that could not be made whole is removed, its failure told against `target`.
Result<std::string> FilledTemporaryBeside(const std::string& target,
                                          const std::function<DWORD(HANDLE file)>& fill) {
    const std::string temporary = TemporaryNameBeside(target);
    // CREATE_NEW fails when the name is taken, so a file already there is left alone.
    UniqueHandle file = OpenNative(temporary, GENERIC_WRITE, CREATE_NEW);
    if (!file) return Failure(GetLastError(), target);
    DWORD error = fill(file.get());
    if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
    // Closes whatever happened before, ahead of the delete or rename by name that follows. The
    // code from closing counts only when nothing failed earlier.
    if (const DWORD closed = file.Close(); error == 0) error = closed;
    if (error != 0) {
        RemoveFileQuietly(temporary);
        return Failure(error, target);
    }
    return temporary;
}

}  // namespace

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address through
// the buffer argument, hence the cast of `&text`; LocalFree must release it. IGNORE_INSERTS leaves
// placeholders such as %1 alone, as no arguments are passed for them. A code the system has no
// text for, say 123456, gives "system error 123456".
std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "system error " + std::to_string(code);
    std::wstring message(text, length);
    LocalFree(text);
    // The system's texts end with a full stop and a line end; the caller's sentence goes on.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    return internal::Narrow(message);
}

namespace {

// A plain file with no other name, opened as itself: nothing reached through it lies outside
// its folder.
bool IsOwnFile(HANDLE file) {
    // `info` is filled only when the first call succeeds, so that call must stay first in the
    // chain. The file type rules out pipes and consoles, the attributes rule out links and
    // folders, and the link count rules out a second name.
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) && GetFileType(file) == FILE_TYPE_DISK &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
               0 &&
           info.nNumberOfLinks == 1;
}

Result<std::string> ReadWith(const std::string& native_path, std::size_t count, bool own) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it points to. Without it
    // the handle would be the target's, and IsOwnFile could not see that a link was passed.
    const UniqueHandle file = OpenNative(
        native_path, GENERIC_READ, OPEN_EXISTING,
        own ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL);
    if (!file) {
        const DWORD error = GetLastError();
        if (internal::MeansAbsent(error)) return Status::NotFound("no such file", native_path);
        return Failure(error, native_path);
    }
    if (own && !IsOwnFile(file.get())) {
        return Status::NotFound("not a plain file of its own", native_path);
    }
    // ReadFile succeeds with `got` at 0 at the end of the file, so the end is told by the count,
    // not by an error. `file` stays open until ReadUpTo returns, then closes itself.
    return internal::ReadUpTo(count, [&](char* into, std::size_t wanted) -> Result<std::size_t> {
        DWORD got = 0;
        if (!ReadFile(file.get(), into, static_cast<DWORD>(wanted), &got, nullptr)) {
            return Failure(GetLastError(), native_path);
        }
        return std::size_t{got};
    });
}

}  // namespace

Result<std::string> ReadFileStart(const std::string& native_path, std::size_t count) {
    return ReadWith(native_path, count, false);
}

Result<std::string> ReadOwnFileStart(const std::string& native_path, std::size_t count) {
    return ReadWith(native_path, count, true);
}

Status WriteFileReplacing(const std::string& native_path, std::string_view bytes) {
    const Result<std::string> temporary = FilledTemporaryBeside(native_path, [&](HANDLE file) {
        return internal::WriteAll(file, bytes.data(), bytes.size());
    });
    if (!temporary.ok()) return temporary.status();
    return MoveReplacing(temporary.value(), native_path);
}

Status AppendToFile(const std::string& native_path, std::string_view text) {
    // FILE_APPEND_DATA without the wider write right makes each write land at the end, with no
    // seek. The text is not flushed, so it can still be lost in a power cut.
    const UniqueHandle file = OpenNative(native_path, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!file) return Failure(GetLastError(), native_path);
    if (const DWORD error = internal::WriteAll(file.get(), text.data(), text.size()); error != 0) {
        return Failure(error, native_path);
    }
    return Status::Ok();
}

Status PublishWithoutReplacing(const std::string& temporary, const std::string& target) {
    Status status;
    // Without MOVEFILE_REPLACE_EXISTING the rename never replaces a file that appeared meanwhile.
    if (!MoveFileExW(WidePath(temporary).c_str(), WidePath(target).c_str(),
                     MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            status = Status::Busy("another program created the file first", target);
        } else {
            status = Failure(error, target);
        }
    }
    // After a successful move the name is already gone and this does nothing; after a failed one
    // it removes the temporary, so callers need not clean up in either case.
    RemoveFileQuietly(temporary);
    return status;
}

Status MoveReplacing(const std::string& temporary, const std::string& target) {
    if (!MoveFileExW(WidePath(temporary).c_str(), WidePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before the removal, which makes a system call of its own and may change the last
        // error.
        const DWORD error = GetLastError();
        RemoveFileQuietly(temporary);
        return Failure(error, target);
    }
    return Status::Ok();
}

Status KeepAs(const std::string& existing, const std::string& kept) {
    // CreateHardLinkW takes the new name first and the existing one second, the reverse of link().
    // While both names stand, the link count is 2 and ReadOwnFileStart refuses the file under
    // either.
    if (CreateHardLinkW(WidePath(kept).c_str(), WidePath(existing).c_str(), nullptr)) {
        return Status::Ok();
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return Status::Busy("the file already exists", kept);
    }
    // Only these three codes lead on to a copy. ERROR_NOT_SAME_DEVICE is among them because a hard
    // link cannot span volumes, while a copy can: its temporary is made beside `kept`, so the
    // final move stays within one volume.
    if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
        error != ERROR_NOT_SAME_DEVICE) {
        return Failure(error, kept);
    }
    // No hard links here (FAT, some shares): a copy, written in full and flushed before it
    // takes the name.
    const UniqueHandle from = OpenNative(existing, GENERIC_READ, OPEN_EXISTING);
    if (!from) return Failure(GetLastError(), existing);
    const Result<std::string> temporary = FilledTemporaryBeside(
        kept, [&from](HANDLE to) { return internal::CopyFileBytes(from.get(), to); });
    if (!temporary.ok()) return temporary.status();
    // The move does not replace, so a `kept` created by another program during the copy gives Busy
    // and the copy is removed.
    return PublishWithoutReplacing(temporary.value(), kept);
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    // Access 0 asks for attributes only, so no right to read the contents is needed, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too. Both handles stay open until the
    // comparison is done, so neither file's index can be reused in between.
    const UniqueHandle one = OpenNative(a, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    const UniqueHandle other = OpenNative(b, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    return one && other && GetFileInformationByHandle(one.get(), &first) &&
           GetFileInformationByHandle(other.get(), &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

// The result is dropped: a file already gone and one that cannot be deleted look alike to the
// caller.
void RemoveFileQuietly(const std::string& native_path) {
    DeleteFileW(WidePath(native_path).c_str());
}

std::vector<std::string> FolderEntries(const std::string& native_folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(WidePath(JoinNativePath(native_folder, "*")).c_str(), FindExInfoBasic,
                         &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The opening call has already filled `found` with the first entry, so the loop uses it before
    // asking for the next. An error midway ends the loop like the end of the folder, and the names
    // gathered so far are returned. The search handle needs FindClose, not CloseHandle.
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(internal::Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

SqliteFileName SqliteFileNameOf(const std::string& native_path) {
    const std::wstring wide = WidePath(native_path);
    if (!wide.starts_with(L"\\\\?\\")) return {native_path, nullptr};
    return {internal::Narrow(wide), "win32-longpath"};
}

bool IsOnNetworkFileSystem(const std::string& native_path) {
    const std::wstring path = WidePath(std::string(SplitNativePath(native_path).first));
    // A share ("\\server\share\...") is on the network whether or not it answers now.
    if (path.starts_with(L"\\\\?\\UNC\\") ||
        (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\") &&
         !path.starts_with(L"\\\\.\\"))) {
        return true;
    }
    // The volume's root is normally no longer than the path itself; MAX_PATH and 1 are added as
    // room to spare, so a path of 20 characters gets 281. The string keeps that full size, so it
    // is passed on through c_str(), which ends at the first null.
    std::wstring volume(path.size() + MAX_PATH + 1, L'\0');
    if (!GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
        return false;
    }
    return GetDriveTypeW(volume.c_str()) == DRIVE_REMOTE;  // a mapped drive letter
}

// The flags belong to the volume, not to the file or folder, so a read-only attribute on either
// does not count. When any of the queries fails, the answer is false.
bool IsOnReadOnlyFileSystem(const std::string& native_path) {
    const std::wstring path = WidePath(std::string(SplitNativePath(native_path).first));
    std::wstring volume(path.size() + MAX_PATH + 1, L'\0');
    DWORD flags = 0;
    return GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size())) &&
           GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                 0) &&
           (flags & FILE_READ_ONLY_VOLUME) != 0;
}

Result<std::unique_ptr<AppendingFile>> AppendingFile::Open(const std::string& native_path,
                                                           std::uint64_t keep) {
    constexpr DWORD kOwn = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    UniqueHandle file = OpenNative(native_path, GENERIC_WRITE, OPEN_ALWAYS, kOwn);
    const auto failed = [&](DWORD error) {
        return Status::IoError(
            "cannot write " + native_path + ": " + SystemErrorText(static_cast<int>(error)),
            native_path);
    };
    if (file && !IsOwnFile(file.get())) {
        // A link (or a file with other names) put at the name: the name goes, and a file of
        // this program's own takes it.
        file = UniqueHandle();
        if (!DeleteFileW(WidePath(native_path).c_str())) return failed(GetLastError());
        file = OpenNative(native_path, GENERIC_WRITE, CREATE_NEW, kOwn);
        // Nothing of the old file is in the new one, so there are no bytes to keep.
        keep = 0;
    }
    if (!file) return failed(GetLastError());
    LARGE_INTEGER at;
    // SetEndOfFile cuts at the current position, so the pointer moves first. In a journal of 120
    // bytes whose whole records take 90, `keep` is 90 and the torn last 30 bytes go.
    at.QuadPart = static_cast<LONGLONG>(keep);
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) {
        return failed(GetLastError());
    }
    // The file's new name is in the volume's journal once the handle is flushed; Windows has
    // no flush of a folder of its own.
    if (!FlushFileBuffers(file.get())) return failed(GetLastError());
    // `file` lets go of the handle only once `appending` holds it, so an exception while that
    // object is made still closes it, and afterwards it has one owner.
    const std::intptr_t handle = internal::HandleNumber(file.get());
    std::unique_ptr<AppendingFile> appending(new AppendingFile(handle, native_path));
    (void)file.Release();
    return appending;
}

// No flush is needed here: an Append that returned Ok has already flushed its bytes.
AppendingFile::~AppendingFile() { CloseHandle(internal::HandleOf(handle_)); }

Status AppendingFile::Append(std::string_view bytes) {
    const HANDLE file = internal::HandleOf(handle_);
    LARGE_INTEGER none{};
    // The handle was opened with GENERIC_WRITE, which cutting the file needs, and so has no append
    // mode of its own; the pointer is moved to the end before each write.
    DWORD error = SetFilePointerEx(file, none, nullptr, FILE_END) ? 0 : GetLastError();
    if (error == 0) error = internal::WriteAll(file, bytes.data(), bytes.size());
    const char* what = "cannot write";
    // Ok is returned only after this flush, which is what lets a journal record count as durable
    // before the work it announces begins.
    if (error == 0 && !FlushFileBuffers(file)) {
        error = GetLastError();
        what = "cannot flush";
    }
    if (error == 0) return Status::Ok();
    return Status::IoError(
        std::string(what) + " " + native_path_ + ": " + SystemErrorText(static_cast<int>(error)),
        native_path_);
}

}  // namespace platform
