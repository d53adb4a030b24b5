// The operations lock, the intent journal and the sweep of dead temporaries, on top of the
// system's lock file (lock_file.h) and its whole-file calls (native_file.h).
#include "platform/operation_lock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/lock_file.h"
#include "platform/native_file.h"
#include "platform/path.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr char kLockName[] = ".arcavex.lock";
constexpr char kJournalName[] = ".arcavex.journal";

std::string NativePathIn(std::string_view folder, std::string_view name) {
    return JoinNativePath(PathResolver().Resolve(folder), name);
}

// A record is "<count>\n" and then each field as "<length>:<bytes>\n", so that any byte,
// a line end too, can stand in a field.
std::string Encoded(const IntentJournal::Record& record) {
    std::string bytes = std::to_string(record.size()) + "\n";
    for (const std::string& field : record) {
        bytes += std::to_string(field.size()) + ":" + field + "\n";
    }
    return bytes;
}

// Reads a number ended by `end` at `at`, moving past both; false when there is none.
bool ReadNumber(std::string_view bytes, std::size_t& at, char end, std::size_t& number) {
    const char* first = bytes.data() + at;
    const char* last = bytes.data() + bytes.size();
    const auto [stop, error] = std::from_chars(first, last, number);
    if (error != std::errc() || stop == first || stop == last || *stop != end) return false;
    at = static_cast<std::size_t>(stop - bytes.data()) + 1;
    return true;
}

bool ReadRecord(std::string_view bytes, std::size_t& at, IntentJournal::Record& record) {
    std::size_t count = 0;
    if (!ReadNumber(bytes, at, '\n', count)) return false;
    record.clear();
    for (std::size_t field = 0; field < count; ++field) {
        std::size_t length = 0;
        if (!ReadNumber(bytes, at, ':', length) || bytes.size() - at < length + 1 ||
            bytes[at + length] != '\n') {
            return false;
        }
        record.emplace_back(bytes.substr(at, length));
        at += length + 1;
    }
    return true;
}

}  // namespace

namespace {

// "2026-12-21 10:34:05", local time.
std::string LocalTimeNow() {
    const LocalStamp now = LocalStampFromUnixSeconds(static_cast<std::int64_t>(std::time(nullptr)));
    const CivilDate date = CivilFromDayNumber(now.date);
    const int seconds = now.time == kNoTime ? 0 : (now.time - 1) / 100;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month,
                  date.day, seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace

std::string internal::HolderWords(std::string_view doing) {
    return std::string(BaseName(ProgramFile())) + " (process " +
           std::to_string(internal::CurrentProcessId()) + " on " + internal::HostName() +
           ", since " + LocalTimeNow() + "): " + std::string(doing);
}

OperationLock::OperationLock(std::intptr_t handle, Status refusal)
    : handle_(handle), refusal_(std::move(refusal)) {}

std::unique_ptr<OperationLock> OperationLock::Refused(Status why) {
    return std::unique_ptr<OperationLock>(new OperationLock(kNoLock, std::move(why)));
}

std::string HolderFromLockText(std::string_view text) {
    text = text.substr(0, std::min(text.find('\n'), kMostHolderBytes));
    std::string holder(text);
    for (char& c : holder) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return holder;
}

std::unique_ptr<OperationLock> OperationLock::Take(std::string_view folder, std::string_view doing,
                                                   const WaitNotice& waiting) {
    const std::string path = NativePathIn(folder, kLockName);
    std::string reason;
    const std::intptr_t handle = internal::OpenLockFile(path, reason);
    if (handle == internal::kNoHandle) {
        // No folder, or a file system nobody here can write: there is nothing to keep out.
        if (reason.empty()) return Refused(Status::Ok());
        return Refused(Status::IoError("the lock of the backup folder, " + path +
                                           ", cannot be opened for writing (" + reason +
                                           "), so another arcavex operation could not be kept "
                                           "out: nothing was done",
                                       path));
    }
    // Tried again and again rather than waited for in the kernel, so that the caller hears
    // of the wait at every try and a window can repaint meanwhile.
    internal::LockTry tried = internal::TryLockWholeFile(handle);
    while (tried == internal::LockTry::kHeldElsewhere) {
        const std::string holder =
            HolderFromLockText(internal::ReadLockText(handle, kMostHolderBytes));
        if (waiting && !waiting(holder)) {
            internal::CloseLockFile(handle);
            std::unique_ptr<OperationLock> given_up = Refused(Status::Busy(
                "the backup folder is in use by " +
                    (holder.empty() ? std::string("another arcavex operation") : holder) +
                    ", and the wait for it was given up: nothing was done",
                path));
            given_up->holder_ = holder;
            return given_up;
        }
        std::this_thread::sleep_for(kWaitPollInterval);
        tried = internal::TryLockWholeFile(handle);
    }
    if (tried != internal::LockTry::kTaken) {
        internal::CloseLockFile(handle);
        return Refused(Status::Ok());
    }
    std::unique_ptr<OperationLock> lock(new OperationLock(handle));
    lock->words_ = std::make_unique<internal::DelayedLockText>(handle, internal::HolderWords(doing),
                                                               kHolderWordsDelay);
    return lock;
}

OperationLock::~OperationLock() {
    if (handle_ == kNoLock) return;
    // Its words go before the lock does, so that they never name a holder that is gone.
    if (words_ && words_->End()) internal::WriteLockText(handle_, {});
    internal::CloseLockFile(handle_);  // the lock goes with the file
}

IntentJournal::IntentJournal(std::string_view folder)
    : native_path_(NativePathIn(folder, kJournalName)) {}

IntentJournal::~IntentJournal() = default;

std::vector<IntentJournal::Record> IntentJournal::LeftBehind() const {
    std::vector<Record> records;
    ReadRecords(&records);
    return records;
}

std::size_t IntentJournal::ReadRecords(std::vector<Record>* records) const {
    // A journal holds a record per version of a few operations: far below this.
    constexpr std::size_t kMostBytes = std::size_t{64} << 20;
    const Result<std::string> bytes = ReadOwnFileStart(native_path_, kMostBytes);
    if (!bytes.ok()) return 0;
    std::size_t whole = 0;
    Record record;
    for (std::size_t at = 0; at < bytes->size() && ReadRecord(*bytes, at, record);) {
        whole = at;
        if (records != nullptr) records->push_back(record);
    }
    return whole;
}

Status IntentJournal::Append(const Record& record) {
    if (!file_) {
        // Records an earlier operation left and the next could not finish stay; a torn one
        // at their end goes, so that the records appended after it can be read.
        Result<std::unique_ptr<AppendingFile>> opened =
            AppendingFile::Open(native_path_, ReadRecords(nullptr));
        if (!opened.ok()) return opened.status();
        file_ = std::move(*opened);
    }
    return file_->Append(Encoded(record));
}

void IntentJournal::Remove() {
    file_.reset();
    RemoveFileQuietly(native_path_);
}

void RemoveCopyTemporaries(const std::string& native_folder, std::string_view prefix) {
    // Whatever a journal says, nothing but a copy's temporary of ours is ever swept.
    if (!IsCopyTemporaryPrefix(prefix)) return;
    // Removed once the listing is read, so that no entry of it is skipped.
    for (const std::string& name : FolderEntries(native_folder)) {
        if (name.starts_with(prefix) && IsCopyTemporaryName(name)) {
            RemoveFileQuietly(JoinNativePath(native_folder, name));
        }
    }
}

}  // namespace platform
