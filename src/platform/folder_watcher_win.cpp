// Change notification on Windows: ReadDirectoryChangesW on each folder watched, its
// completions run while Wait waits alertably; the console's control events (Ctrl+C, Ctrl+Break,
// the console's close) and a hidden window's end of session (log off, shut down, which a
// program holding a window hears only there) are stop requests.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/folder_watcher.h"
#include "platform/native_file.h"
#include "platform/path.h"
#include "platform/wide_win.h"

namespace platform {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_CREATION;
// Of one folder's changes between two completions; a share takes no more than 64 KiB.
constexpr DWORD kBufferBytes = 16 * 1024;
// How long the console's close waits for the copy in hand; the system ends the program after
// a few seconds whatever it does.
constexpr DWORD kCloseWaitMilliseconds = 4500;

HANDLE stop_event = nullptr;      // set by a stop request
HANDLE finished_event = nullptr;  // set once the watcher is gone

BOOL WINAPI OnConsoleControl(DWORD event) {
    SetEvent(stop_event);
    // The program ends as soon as this returns after a close: it must have finished first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(finished_event, kCloseWaitMilliseconds);
    }
    return TRUE;
}

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_QUERYENDSESSION) return TRUE;
    // Dispatched only while the watcher waits: no copy is in hand.
    if (message == WM_ENDSESSION && wparam) SetEvent(stop_event);
    return DefWindowProcW(window, message, wparam, lparam);
}

class ChangesWatcher;

struct WatchedFolder {
    OVERLAPPED overlapped{};  // first, so that a completion finds its folder from it
    ChangesWatcher* watcher = nullptr;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string native_folder;
    bool cancelled = false;  // Unwatch asked for its end
    bool ended = false;      // its last read completed and none is asked for
    alignas(DWORD) std::array<char, kBufferBytes> buffer{};
};

class ChangesWatcher final : public FolderWatcher {
public:
    ChangesWatcher() {
        stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        finished_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(OnConsoleControl, TRUE);
        WNDCLASSW kind{};
        kind.lpfnWndProc = OnSessionMessage;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"arcavex-watch-session";
        RegisterClassW(&kind);
        window_ = CreateWindowExW(0, kind.lpszClassName, L"arcavex /WATCH", WS_OVERLAPPED, 0, 0, 0,
                                  0, nullptr, nullptr, kind.hInstance, nullptr);
    }
    ~ChangesWatcher() override {
        while (!folders_.empty()) Unwatch(folders_.begin()->first);
        if (window_ != nullptr) DestroyWindow(window_);
        SetEvent(finished_event);
    }

    Status Watch(const std::string& native_folder) override {
        if (folders_.contains(native_folder)) return Status::Ok();
        if (IsOnNetworkFileSystem(JoinNativePath(native_folder, "x"))) {
            return Status::IoError(native_folder + " is on a network file system", native_folder);
        }
        auto folder = std::make_unique<WatchedFolder>();
        folder->watcher = this;
        folder->native_folder = native_folder;
        folder->handle =
            CreateFileW(internal::WidePath(native_folder).c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (folder->handle == INVALID_HANDLE_VALUE || !AskForChanges(*folder)) {
            const DWORD error = GetLastError();
            if (folder->handle != INVALID_HANDLE_VALUE) CloseHandle(folder->handle);
            return Status::IoError("cannot watch " + native_folder +
                                       " for changes: " + SystemErrorText(static_cast<int>(error)),
                                   native_folder);
        }
        folders_[native_folder] = std::move(folder);
        return Status::Ok();
    }

    void Unwatch(const std::string& native_folder) override {
        const auto found = folders_.find(native_folder);
        if (found == folders_.end()) return;
        WatchedFolder& folder = *found->second;
        folder.cancelled = true;
        CancelIo(folder.handle);
        // Its buffer is the system's until the cancelled read has completed.
        while (!folder.ended) SleepEx(INFINITE, TRUE);
        CloseHandle(folder.handle);
        folders_.erase(found);
    }

    FolderEvents Wait(std::optional<std::chrono::milliseconds> timeout) override {
        if (events_.changes.empty() && !events_.lost && !StopRequested()) {
            const DWORD milliseconds = timeout ? static_cast<DWORD>(timeout->count()) : INFINITE;
            const DWORD woke = MsgWaitForMultipleObjectsEx(1, &stop_event, milliseconds,
                                                           QS_ALLINPUT, MWMO_ALERTABLE);
            if (woke == WAIT_OBJECT_0 + 1) Dispatch();
            SleepEx(0, TRUE);  // the completions that came meanwhile
        }
        FolderEvents events = std::move(events_);
        events_ = {};
        events.stop = StopRequested();
        return events;
    }

    bool StopRequested() override {
        Dispatch();
        return WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0;
    }

private:
    static void CALLBACK Completed(DWORD error, DWORD bytes, OVERLAPPED* overlapped) {
        auto* folder = reinterpret_cast<WatchedFolder*>(overlapped);
        folder->watcher->Take(*folder, error, bytes);
    }

    bool AskForChanges(WatchedFolder& folder) {
        folder.overlapped = {};
        return ReadDirectoryChangesW(folder.handle, folder.buffer.data(), kBufferBytes, FALSE,
                                     kChanges, nullptr, &folder.overlapped, Completed) != 0;
    }

    void Take(WatchedFolder& folder, DWORD error, DWORD bytes) {
        // A read that completed before the cancel is the last one all the same.
        if (error == ERROR_OPERATION_ABORTED || folder.cancelled) {
            folder.ended = true;
            return;
        }
        // No bytes: more changed than the buffer holds, and the system kept none of it.
        if (error != ERROR_SUCCESS || bytes == 0) events_.lost = true;
        for (DWORD at = 0; error == ERROR_SUCCESS && at < bytes;) {
            FILE_NOTIFY_INFORMATION change;
            std::memcpy(&change, folder.buffer.data() + at, sizeof change);
            const auto* name = reinterpret_cast<const wchar_t*>(
                folder.buffer.data() + at + offsetof(FILE_NOTIFY_INFORMATION, FileName));
            events_.changes.push_back(
                {folder.native_folder, internal::Narrow(std::wstring_view(
                                           name, change.FileNameLength / sizeof(wchar_t)))});
            if (change.NextEntryOffset == 0) break;
            at += change.NextEntryOffset;
        }
        if (!AskForChanges(folder)) {
            folder.ended = true;
            events_.lost = true;
        }
    }

    void Dispatch() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

    HWND window_ = nullptr;
    std::map<std::string, std::unique_ptr<WatchedFolder>> folders_;
    FolderEvents events_;  // gathered by the completions
};

}  // namespace

std::unique_ptr<FolderWatcher> FolderWatcher::New() { return std::make_unique<ChangesWatcher>(); }

}  // namespace platform
