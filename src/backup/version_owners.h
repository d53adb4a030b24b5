// Which watched file each stored version belongs to, as the history says, and the choice of a
// new version's name from it, so that no version ever replaces another watched file's.
//
// A version belongs to the watched file whose history rows name it (HIS:ARCHIVO, compared as
// HIS:INDARCHIVO compares it: letter case and trailing blanks ignored). The backup passes name
// a new version with ChooseVersionName; restore finds a watched file's version through its
// history row (RecordedVersion) before it falls back to the name built from the date and time.
// Single-threaded; every function here moves HISTORIAL's scan and buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace backup {

// The HIS:DESTINO of a history row of `source_path` whose date is `date` and whose time lies in
// the minute of `time` (the minute a version name carries): the row of exactly that time and
// `size` when there is one, else of exactly that time, else the earliest of that minute (a
// catalogue of an earlier program, which copied a second state of a minute over the first one's
// version and kept the first one's row). nullopt when there is none or HISTORIAL cannot be read.
std::optional<std::string> RecordedVersion(catalogue::Historial& historial,
                                           std::string_view source_path, platform::DayNumber date,
                                           platform::ClockTime time, std::uint32_t size);

// The version (a HIS:DESTINO naming a version file in the backup folder, without blanks) that a
// history row of `source_path` records for exactly the state `entry`: same size, date and time
// to the second. nullopt when no row does.
std::optional<std::string> VersionOfState(catalogue::Historial& historial,
                                          std::string_view source_path,
                                          const platform::DirectoryEntry& entry);

// Whether a history row of `source_path` of the minute of `date` and `time` names the version
// `name` (letter case and separators ignored).
bool HasVersionRow(catalogue::Historial& historial, std::string_view source_path,
                   platform::DayNumber date, platform::ClockTime time, std::string_view name);

// The owners of the version names in the backup folder, as the history says, asked name by
// name and kept for one operation together with the names the operation gave out. Each
// question reads the rows naming the one version through HIS:INDDESTINO: one key seek.
class VersionOwners {
public:
    enum class Owner {
        kNobody,       // no history row names it
        kThisFile,     // only rows of the file asked about name it
        kAnotherFile,  // a row of another watched file names it (or the name is no version's)
    };

    explicit VersionOwners(catalogue::Historial& historial) : historial_(historial) {}

    Owner OwnerOf(std::string_view version_name, std::string_view source_path);

    // Records that `version_name` now belongs to `source_path` and is to hold its state `entry`,
    // for the rest of the operation.
    void Claim(std::string_view version_name, std::string_view source_path,
               const platform::DirectoryEntry& entry);

    // The version this file's rows (or this operation's claims) give to exactly the state
    // `entry` (VersionOfState), when it is still this file's alone.
    std::optional<std::string> NameOfState(std::string_view source_path,
                                           const platform::DirectoryEntry& entry);

    // False once a read of the history failed, so that a kNobody may be a row not read: what
    // must not lose a version named by a row (the finishing of a dead pruning) does nothing.
    bool read_whole() const { return read_whole_; }

private:
    // The key of the only file whose rows name the version; empty when rows of several do;
    // nullopt when none does.
    using Holder = std::optional<std::string>;

    Holder ReadHolder(const std::string& folded_name);

    catalogue::Historial& historial_;
    bool read_whole_ = true;
    // Upper-cased file name in the backup folder -> its holder, once asked or claimed.
    platform::TextMap<Holder> holders_;
    // A file's key and a state (StateKey) -> the name claimed for it in this operation.
    platform::TextMap<std::string> claimed_states_;
};

// The name under which a new version of `source_path`, whose listing gave `entry`, is stored:
// the version this file already has of this very state (NameOfState: "Copia TODO" of an
// unchanged file copies it again under its name, and it keeps its one row); otherwise the first
// of the minute's names (sequence 1, 2, ...) that is
//   - free: no history row names it and nothing is there; or
//   - a file no row names that is this very state of the source (same size, date and time
//     to the second: a copy whose row was never written), which then gets its row.
// A name that a row names (another watched file's, or this file's for another state: the file
// changed again within the minute), or that holds anything else, is passed by, so a version is
// never replaced by a different state. The chosen name is claimed for the rest of the
// operation. Empty when the path has no base name or every sequence number is taken.
std::string ChooseVersionName(VersionOwners& owners, platform::FileSystem& file_system,
                              std::string_view source_path, const platform::DirectoryEntry& entry);

}  // namespace backup
