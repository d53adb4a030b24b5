// The content hash of each stored version, in a table of our own beside HISTORIAL in its file
// (".\backups\HISTORIAL_NUEVO.TPS"), so that the four tables keep their layout and any SQLite
// tool reads both:
//
//   HUELLAS (DESTINO TEXT, DESTINO_KEY TEXT PRIMARY KEY, SIZE INTEGER, HASH TEXT), all NOT NULL
//
// one row per version file: DESTINO as the history row names it, DESTINO_KEY the spelling in
// which two names of one version compare equal (the caller's), SIZE the version's size in
// bytes (all 64 bits), HASH the 32 hex digits of platform::ContentHash::Text. The table is
// made by the first hash recorded; a history file without it holds no hash yet.
//
// It opens a connection of its own to the history's file, through SQLite only (never a file
// handle of its own, which on POSIX would drop the locks of the history's connection), and
// never writes a file that is not a catalogue of ours. Not thread-safe; no call throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

struct sqlite3;

namespace catalogue {

struct RecordedHash {
    std::uint64_t size = 0;
    std::string hash;
    friend bool operator==(const RecordedHash&, const RecordedHash&) = default;
};

// The hash of one version, as the table keeps it.
struct HashRow {
    std::string key;      // DESTINO_KEY
    std::string destino;  // DESTINO
    RecordedHash recorded;
};

class VersionHashes {
public:
    // Opens the table in the history's file, which must exist; `busy_wait` is how long another
    // program's write lock is waited for. kCorrupt when the file is not a catalogue of ours.
    static platform::Result<std::unique_ptr<VersionHashes>> Open(
        std::chrono::milliseconds busy_wait = std::chrono::milliseconds{10'000});
    ~VersionHashes();
    VersionHashes(const VersionHashes&) = delete;
    VersionHashes& operator=(const VersionHashes&) = delete;

    // The hash kept for the version `key`; none when there is none.
    platform::Result<std::optional<RecordedHash>> Find(std::string_view key);
    // In one transaction: lets go of the hashes of the versions `forgotten` (keys), then keeps
    // each of `kept` over any hash its version had. Nothing changes when it fails.
    platform::Status Change(const std::vector<HashRow>& kept,
                            const std::vector<std::string>& forgotten);

private:
    VersionHashes(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    platform::Status Execute(const std::string& sql);
    platform::Status Fail(const std::string& what);
    bool HasTable();
    // Change's steps, inside its transaction.
    platform::Status Write(const std::vector<HashRow>& kept,
                           const std::vector<std::string>& forgotten);

    sqlite3* db_;
    std::string path_;
};

}  // namespace catalogue
