// Change notification on Linux: one inotify descriptor for every folder watched, and a
// signalfd that turns SIGTERM and SIGINT into a stop request.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/folder_watcher.h"
#include "platform/native_file.h"
#include "platform/path.h"

namespace platform {
namespace {

// Writes, creations, renames in and out, removals, and changes of times or attributes: what
// a save, a save through a temporary and a touch do. The folder's own removal or move ends
// its watch.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO |
                                   IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;

class InotifyWatcher final : public FolderWatcher {
public:
    InotifyWatcher(int notify, int signals, const sigset_t& previous, int refusal)
        : notify_(notify), signals_(signals), previous_(previous), refusal_(refusal) {}
    ~InotifyWatcher() override {
        if (notify_ >= 0) close(notify_);
        if (signals_ < 0) return;
        close(signals_);
        // A stop request still pending is the process's own again, and ends it as it would have.
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }

    Status Watch(const std::string& native_folder) override {
        // A change another machine makes on a share is never told here.
        if (IsOnNetworkFileSystem(JoinNativePath(native_folder, "x"))) {
            return Status::IoError(native_folder + " is on a network file system", native_folder);
        }
        const int watch =
            notify_ < 0 ? -1 : inotify_add_watch(notify_, native_folder.c_str(), kChanges);
        if (watch < 0) {
            return Status::IoError("cannot watch " + native_folder + " for changes: " +
                                       std::strerror(notify_ < 0 ? refusal_ : errno),
                                   native_folder);
        }
        folders_[watch] = native_folder;
        return Status::Ok();
    }

    void Unwatch(const std::string& native_folder) override {
        for (auto it = folders_.begin(); it != folders_.end(); ++it) {
            if (it->second != native_folder) continue;
            inotify_rm_watch(notify_, it->first);
            folders_.erase(it);
            return;
        }
    }

    FolderEvents Wait(std::optional<std::chrono::milliseconds> timeout) override {
        FolderEvents events;
        pollfd waited[2] = {{notify_, POLLIN, 0}, {signals_, POLLIN, 0}};
        const int milliseconds = timeout ? static_cast<int>(timeout->count()) : -1;
        // A descriptor below 0 is passed over by poll.
        if (poll(waited, 2, milliseconds) <= 0) return events;
        if (waited[0].revents != 0) ReadChanges(events);
        events.stop = StopRequested();
        return events;
    }

    bool StopRequested() override {
        signalfd_siginfo info{};
        if (signals_ >= 0 && read(signals_, &info, sizeof info) == sizeof info) stopped_ = true;
        return stopped_;
    }

private:
    void ReadChanges(FolderEvents& events) {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = read(notify_, buffer, sizeof buffer);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if ((event->mask & IN_Q_OVERFLOW) != 0) {
                    events.lost = true;
                    continue;
                }
                const auto folder = folders_.find(event->wd);
                // A watch this watcher let go of says so once more; that is no change.
                if (folder == folders_.end()) continue;
                if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
                    if ((event->mask & IN_IGNORED) != 0) folders_.erase(folder);
                    events.lost = true;
                    continue;
                }
                if (event->len > 0) events.changes.push_back({folder->second, event->name});
            }
        }
    }

    int notify_;
    int signals_;
    sigset_t previous_;
    int refusal_;  // why there is no inotify descriptor
    bool stopped_ = false;
    std::map<int, std::string> folders_;  // by watch descriptor
};

}  // namespace

std::unique_ptr<FolderWatcher> FolderWatcher::New() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &stops, &previous);
    const int signals = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    // Without it a stop request keeps its usual effect: the process ends where it is, which
    // the copies survive as they survive a crash.
    if (signals < 0) sigprocmask(SIG_SETMASK, &previous, nullptr);
    const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    return std::make_unique<InotifyWatcher>(notify, signals, previous, notify < 0 ? errno : 0);
}

}  // namespace platform
