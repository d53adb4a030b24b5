// A Windows initialisation file read and written the way the system's profile-string calls do
// it: section and key names ignore letter case, a write keeps every other line of the file as
// it was, a missing file reads as empty and is created by the first write, and a failed write
// is silent (the caller is told nothing and goes on). A write that changes nothing leaves the
// file untouched. A file that cannot be read, or is larger than kMostIniBytes, reads as empty
// and is never written: it is left as it is (Usable says why).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

// The largest INI file read or written; its window placements need a few hundred bytes.
inline constexpr std::size_t kMostIniBytes = std::size_t{1} << 20;

class IniFile {
public:
    explicit IniFile(std::string native_path) : path_(std::move(native_path)) {}

    // Ok when the file is missing or can be read; otherwise why it is left as it is: it
    // cannot be read (kIoError), or it is larger than kMostIniBytes (kInvalidArgument).
    Status Usable() const;

    // The value of `key` in `section`, blanks around it removed, or `default_value` when the
    // file, the section or the key is missing.
    std::string Read(std::string_view section, std::string_view key,
                     std::string_view default_value = {}) const;

    // Sets `key` in `section`, adding the section or the key when missing. The file is
    // replaced whole through a temporary, so a failed write leaves it as it was; when the key
    // already holds `value`, or the file is not Usable, nothing is written.
    void Write(std::string_view section, std::string_view key, std::string_view value) const;

    bool HasSection(std::string_view section) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace platform
