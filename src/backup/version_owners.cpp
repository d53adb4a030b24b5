// The history's view of who owns each version name, and the choice of a new version's name.
#include "backup/version_owners.h"

#include "backup/backup_internal.h"
#include "backup/version_name.h"
#include "platform/path.h"

namespace backup {
namespace {

using internal::FoldedVersion;
using internal::KeyOf;

constexpr platform::ClockTime kHundredthsPerMinute = 6'000;

// The minute of the day a clock time falls in; "no time" is midnight, as in a version name.
int MinuteOf(platform::ClockTime time) { return time > 0 ? (time - 1) / kHundredthsPerMinute : 0; }

// The second of the day, the precision of a listing.
int SecondOf(platform::ClockTime time) { return time > 0 ? (time - 1) / 100 : 0; }

// Whether a history row describes the state `entry`.
bool RowIsState(const catalogue::HistorialRecord& row, const platform::DirectoryEntry& entry) {
    return row.SIZE == entry.size && row.DATE == entry.date &&
           SecondOf(platform::UnpackTime(row.TIME)) == SecondOf(entry.time);
}

// The text by which the claims of one operation find a file's state.
std::string StateKey(std::string_view source_path, const platform::DirectoryEntry& entry) {
    return KeyOf(source_path) + '\n' + std::to_string(entry.size) + ' ' +
           std::to_string(entry.date) + ' ' + std::to_string(SecondOf(entry.time));
}

// Calls `visit` with each history row of `source_path` of the minute of `date` and `time`, in
// key order, until it returns false.
template <typename Visit>
void ForEachRowOfMinute(catalogue::Historial& historial, std::string_view source_path,
                        platform::DayNumber date, platform::ClockTime time, Visit visit) {
    const int minute = MinuteOf(time);
    historial.Clear(catalogue::ClearMode::kLowest);
    historial.HIS.ARCHIVO = source_path;
    historial.HIS.DATE = date;
    historial.HIS.TIME =
        minute == 0 ? platform::kEmptyTime : platform::PackTime(minute * kHundredthsPerMinute + 1);
    if (!historial.Set(catalogue::Historial::INDARCHIVO).ok()) return;
    const std::string key = KeyOf(source_path);
    while (internal::NextRow(historial)) {
        const catalogue::HistorialRecord& row = historial.HIS;
        if (KeyOf(row.ARCHIVO.view()) != key || row.DATE != date ||
            MinuteOf(platform::UnpackTime(row.TIME)) != minute) {
            return;
        }
        if (!visit(row)) return;
    }
}

}  // namespace

namespace internal {

std::string KeyOf(std::string_view path) { return platform::KeyText(path); }

}  // namespace internal

std::optional<std::string> RecordedVersion(catalogue::Historial& historial,
                                           std::string_view source_path, platform::DayNumber date,
                                           platform::ClockTime time, std::uint32_t size) {
    std::optional<std::string> found;
    bool exact_time = false;
    const platform::StoredTime exact = platform::PackTime(time);
    ForEachRowOfMinute(historial, source_path, date, time,
                       [&](const catalogue::HistorialRecord& row) {
                           if (row.TIME == exact && row.SIZE == size) {
                               found = row.DESTINO.str();
                               return false;
                           }
                           if (!found || (row.TIME == exact && !exact_time)) {
                               found = row.DESTINO.str();
                               exact_time = row.TIME == exact;
                           }
                           return true;
                       });
    return found;
}

std::optional<std::string> VersionOfState(catalogue::Historial& historial,
                                          std::string_view source_path,
                                          const platform::DirectoryEntry& entry) {
    std::optional<std::string> found;
    ForEachRowOfMinute(
        historial, source_path, entry.date, entry.time, [&](const catalogue::HistorialRecord& row) {
            const std::string_view version = internal::VersionFile(row.DESTINO.view());
            if (RowIsState(row, entry) && !version.empty()) found = version;
            return !found;
        });
    return found;
}

bool HasVersionRow(catalogue::Historial& historial, std::string_view source_path,
                   platform::DayNumber date, platform::ClockTime time, std::string_view name) {
    const std::string wanted = FoldedVersion(name);
    bool found = false;
    ForEachRowOfMinute(historial, source_path, date, time,
                       [&](const catalogue::HistorialRecord& row) {
                           found = !wanted.empty() && FoldedVersion(row.DESTINO.view()) == wanted;
                           return !found;
                       });
    return found;
}

VersionOwners::Holder VersionOwners::ReadHolder(const std::string& folded_name) {
    // Only a version name is handed out, pruned or taken for a file's: anything else is
    // treated as held, so that it is never replaced or deleted.
    if (!ParseVersionName(folded_name)) return std::string();
    historial_.Clear(catalogue::ClearMode::kLowest);
    historial_.HIS.DESTINO = kBackupFolder + folded_name;
    // A history that cannot be read names nothing, as an empty one: a name is then passed by
    // only when something else is there (ChooseVersionName), as it always was.
    if (!historial_.Set(catalogue::Historial::INDDESTINO).ok()) {
        read_whole_ = false;
        return std::nullopt;
    }
    // A history of the earlier layout, open for reading only, has no key by version: what it
    // holds is unknown, so every version name is held, and nothing is deleted for its word.
    if (historial_.LacksKey(catalogue::Historial::INDDESTINO)) {
        read_whole_ = false;
        return std::string();
    }
    Holder holder;
    platform::Status ended_early;
    while (internal::NextRow(historial_, &ended_early) &&
           FoldedVersion(historial_.HIS.DESTINO.view()) == folded_name) {
        // Rows of several files naming it: nobody's alone.
        const std::string key = KeyOf(historial_.HIS.ARCHIVO.view());
        holder = !holder || *holder == key ? key : std::string();
    }
    if (!ended_early.ok()) read_whole_ = false;
    return holder;
}

VersionOwners::Owner VersionOwners::OwnerOf(std::string_view version_name,
                                            std::string_view source_path) {
    std::string folded = FoldedVersion(version_name);
    if (folded.empty()) return Owner::kNobody;
    auto known = holders_.find(folded);
    if (known == holders_.end()) {
        Holder holder = ReadHolder(folded);
        known = holders_.emplace(std::move(folded), std::move(holder)).first;
    }
    const Holder& holder = known->second;
    if (!holder) return Owner::kNobody;
    return *holder == KeyOf(source_path) ? Owner::kThisFile : Owner::kAnotherFile;
}

void VersionOwners::Claim(std::string_view version_name, std::string_view source_path,
                          const platform::DirectoryEntry& entry) {
    std::string folded = FoldedVersion(version_name);
    if (folded.empty()) return;
    holders_.insert_or_assign(std::move(folded), KeyOf(source_path));
    claimed_states_.insert_or_assign(StateKey(source_path, entry), std::string(version_name));
}

std::optional<std::string> VersionOwners::NameOfState(std::string_view source_path,
                                                      const platform::DirectoryEntry& entry) {
    std::optional<std::string> name;
    if (const auto claimed = claimed_states_.find(StateKey(source_path, entry));
        claimed != claimed_states_.end()) {
        name = claimed->second;
    } else {
        name = VersionOfState(historial_, source_path, entry);
    }
    if (name && OwnerOf(*name, source_path) != Owner::kThisFile) return std::nullopt;
    return name;
}

std::string ChooseVersionName(VersionOwners& owners, platform::FileSystem& file_system,
                              std::string_view source_path, const platform::DirectoryEntry& entry) {
    if (platform::BaseName(source_path).empty()) return {};
    if (std::optional<std::string> kept = owners.NameOfState(source_path, entry)) return *kept;
    for (int sequence = kFirstSequence; sequence <= kLastSequence; ++sequence) {
        std::string name =
            BuildVersionName(kBackupFolder, source_path, entry.date, entry.time, sequence);
        if (name.empty()) return {};
        if (owners.OwnerOf(name, source_path) != VersionOwners::Owner::kNobody) continue;
        const platform::PathInfo there = file_system.Examine(name);
        if (there.exists && there.entry != entry) continue;
        owners.Claim(name, source_path, entry);
        return name;
    }
    return {};
}

}  // namespace backup
