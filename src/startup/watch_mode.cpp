#include "startup/watch_mode.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup.h"
#include "catalogue/tables.h"
#include "platform/folder_watcher.h"
#include "platform/path.h"
#include "platform/resident_claim.h"
#include "platform/text.h"
#include "startup/lock_wait.h"
#include "startup/pass_report.h"
#include "startup/watch_settings.h"

namespace startup {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBackupFolder[] = ".\\BACKUPS\\";
// The files whose changes are changes of ARCHIVOS: the table and its journals.
constexpr char kWatchedFilesTable[] = "ARCHIVOS.TPS";
// SQLite writes a change as several writes of the table's files; one reload follows them all.
constexpr std::chrono::milliseconds kReloadDelay{200};

std::string FileSystemPath(std::string_view source_path) {
    return std::string(platform::TrimTrailingBlanks(source_path));
}

class Watch {
public:
    Watch(Session& session, std::ostream& report)
        : session_(session),
          report_(report),
          settings_(ReadWatchSettings(session.ini.file())),
          lock_wait_(UnattendedLockWait(session.ini.file())),
          watcher_(platform::FolderWatcher::New()),
          archivos_{&session.catalogue.archivos()} {}

    void Run() {
        backup_folder_ = platform::PathResolver().Resolve(kBackupFolder);
        Watched(backup_folder_);
        Reload();
        // What changed while nobody watched.
        Store(std::nullopt);
        while (!watcher_->StopRequested()) {
            const platform::FolderEvents events = watcher_->Wait(TimeToNextStep());
            if (events.stop) break;
            Take(events);
            Step();
        }
    }

private:
    // Until the earliest of: a file quiet for the settle time, a reload of ARCHIVOS, a poll.
    std::optional<std::chrono::milliseconds> TimeToNextStep() const {
        std::optional<Clock::time_point> next = reload_due_;
        for (const auto& [path, due] : pending_) {
            if (!next || due < *next) next = due;
        }
        if (Polling() && (!next || next_poll_ < *next)) next = next_poll_;
        if (!next) return std::nullopt;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

    void Take(const platform::FolderEvents& events) {
        const Clock::time_point now = Clock::now();
        for (const platform::FolderEvents::Change& change : events.changes) {
            const std::string name = platform::UpperCase(change.name);
            if (change.folder == backup_folder_ && name.starts_with(kWatchedFilesTable)) {
                if (!reload_due_) reload_due_ = now + kReloadDelay;
                continue;
            }
            const auto folder = by_folder_.find(change.folder);
            if (folder == by_folder_.end()) continue;
            const auto file = folder->second.find(name);
            // Every write pushes the store back: a save in several writes is stored once.
            if (file != folder->second.end()) pending_[file->second] = now + settings_.settle;
        }
        if (events.lost) {
            FallBack("the system lost track of changes");
            for (const auto& [folder, files] : by_folder_) Polled(folder);
            Polled(backup_folder_);
            Reload();
            Store(std::nullopt);
        }
    }

    void Step() {
        Clock::time_point now = Clock::now();
        if (Polling() && now >= next_poll_) {
            Poll(now);
            next_poll_ = now + settings_.poll;
        }
        if (reload_due_ && now >= *reload_due_) {
            reload_due_.reset();
            // Only another program's writes: this one's stores and every open and close of the
            // table's files change nothing there.
            if (session_.catalogue.archivos().ChangeStamp() != archivos_stamp_) Reload();
        }
        now = Clock::now();
        std::vector<std::string> quiet;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second > now) {
                ++it;
                continue;
            }
            quiet.push_back(it->first);
            it = pending_.erase(it);
        }
        if (!quiet.empty()) Store(quiet);
    }

    // Reads ARCHIVOS: watches the folders of files added, lets go of those of no watched file,
    // and queues each file added, which a pass would copy, as changed.
    void Reload() {
        std::vector<std::string> paths;
        catalogue::Archivos& archivos = session_.catalogue.archivos();
        archivos.Set();
        while (!archivos.WalkEnded() && archivos.Next().ok()) {
            paths.push_back(platform::SourcePath(archivos.ARC.ARCHIVO.view()));
        }
        archivos_stamp_ = archivos.ChangeStamp();
        std::map<std::string, std::map<std::string, std::string>> by_folder;
        platform::PathResolver resolver;
        const Clock::time_point now = Clock::now();
        for (const std::string& path : paths) {
            const std::string native = resolver.Resolve(FileSystemPath(path));
            // A file kept as a link changes where its link leads, and the link itself may be
            // replaced.
            for (const std::string& file : {native, platform::FileBehindLinks(native)}) {
                const auto [folder, name] = platform::SplitNativePath(file);
                if (!name.empty()) by_folder[std::string(folder)][platform::UpperCase(name)] = path;
            }
            if (loaded_ && !watched_paths_.contains(path)) pending_[path] = now + settings_.settle;
        }
        for (const auto& [folder, files] : by_folder_) {
            if (folder == backup_folder_ || by_folder.contains(folder)) continue;
            watcher_->Unwatch(folder);
            polled_folders_.erase(folder);
        }
        watched_paths_.clear();
        for (const auto& [folder, files] : by_folder) {
            if (!by_folder_.contains(folder)) Watched(folder);
            for (const auto& [name, path] : files) watched_paths_.insert(path);
        }
        by_folder_ = std::move(by_folder);
        std::erase_if(seen_,
                      [&](const auto& seen) { return !watched_paths_.contains(seen.first); });
        for (const auto& [folder, files] : by_folder_) {
            if (!polled_folders_.contains(folder)) continue;
            for (const auto& [name, path] : files) {
                if (!seen_.contains(path))
                    seen_[path] = session_.files->Examine(FileSystemPath(path));
            }
        }
        loaded_ = true;
    }

    // Watches the folder through the system's notification, or else by polling.
    void Watched(const std::string& folder) {
        if (polled_folders_.contains(folder)) return;
        if (settings_.polling_only) {
            FallBack("WatchPolling=Yes in ARCAVEX.INI");
            Polled(folder);
            return;
        }
        const platform::Status watching = watcher_->Watch(folder);
        if (watching.ok()) return;
        FallBack(watching.message());
        Polled(folder);
    }

    void Polled(const std::string& folder) {
        watcher_->Unwatch(folder);
        if (!polled_folders_.insert(folder).second) return;
        const auto files = by_folder_.find(folder);
        if (files == by_folder_.end()) return;
        for (const auto& [name, path] : files->second) {
            seen_[path] = session_.files->Examine(FileSystemPath(path));
        }
    }

    bool Polling() const { return !polled_folders_.empty(); }

    // Says once that sizes and times are looked at instead, how often, and why.
    void FallBack(const std::string& why) {
        if (told_of_polling_) return;
        told_of_polling_ = true;
        SayInReport(report_, session_.errors,
                    "arcavex: change notification cannot be trusted (" + why +
                        "): looking at sizes and times every " +
                        std::to_string(settings_.poll.count()) +
                        " ms instead ([arcavex] WatchPollMilliseconds in ARCAVEX.INI)");
    }

    void Poll(Clock::time_point now) {
        session_.files->BeginOperation();
        for (auto& [path, seen] : seen_) {
            const platform::PathInfo info = session_.files->Examine(FileSystemPath(path));
            if (info == seen) continue;
            seen = info;
            pending_[path] = now + settings_.settle;
        }
        if (!polled_folders_.contains(backup_folder_) || reload_due_) return;
        // The table's change stamp moves with every other program's commit; its file's size and
        // time may not (a row rewritten in place, two commits within the second of a listing).
        if (session_.catalogue.archivos().ChangeStamp() != archivos_stamp_) reload_due_ = now;
    }

    // The unattended pass over `paths` (every watched file when none), reported as /BACKUP
    // reports its pass; a stop request gives up a wait for the backup folder's lock.
    void Store(const std::optional<std::vector<std::string>>& paths) {
        const backup::PassResult result = backup::RunUnattendedBackupOf(
            session_.catalogue, *session_.files, paths,
            WaitReporting(report_, session_.errors, lock_wait_,
                          [this] { return watcher_->StopRequested(); }));
        ReportPass(result, report_, session_.errors);
    }

    Session& session_;
    std::ostream& report_;
    const WatchSettings settings_;
    const std::chrono::minutes lock_wait_;
    std::unique_ptr<platform::FolderWatcher> watcher_;
    // Held open for the whole run, so that its change stamp tells another program's writes.
    const catalogue::OpenSet archivos_;
    std::optional<std::int64_t> archivos_stamp_;  // as the last read of ARCHIVOS left it
    std::string backup_folder_;                   // native
    // The watched files' source paths by native folder and upper-cased name.
    std::map<std::string, std::map<std::string, std::string>> by_folder_;
    std::set<std::string> watched_paths_;
    bool loaded_ = false;
    std::set<std::string> polled_folders_;
    std::map<std::string, platform::PathInfo> seen_;  // of the files of polled folders
    Clock::time_point next_poll_ = Clock::now();
    std::map<std::string, Clock::time_point> pending_;  // changed files and when they are quiet
    std::optional<Clock::time_point> reload_due_;
    bool told_of_polling_ = false;
};

}  // namespace

int RunWatch(Session& session, std::ostream& report) {
    const auto claim = platform::ResidentClaim::Take(kBackupFolder, "watching for changes");
    if (!claim->refusal().ok()) {
        SayInReport(report, session.errors,
                    "arcavex: /WATCH does not start: " + claim->refusal().message());
        return kAlreadyWatchedExitStatus;
    }
    Watch(session, report).Run();
    return 0;
}

}  // namespace startup
