// A Windows initialisation file read and written the way the system's profile-string calls do
// it: section and key names ignore letter case, a write keeps every other line of the file as
// it was, a missing file reads as empty and is created by the first write, and a failed write
// is silent (the caller is told nothing and goes on).
#pragma once

#include <string>
#include <string_view>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string native_path) : path_(std::move(native_path)) {}

    // The value of `key` in `section`, blanks around it removed, or `default_value` when the
    // file, the section or the key is missing.
    std::string Read(std::string_view section, std::string_view key,
                     std::string_view default_value = {}) const;

    // Sets `key` in `section`, adding the section or the key when missing. The file is
    // replaced whole through a temporary, so a failed write leaves it as it was.
    void Write(std::string_view section, std::string_view key, std::string_view value) const;

    bool HasSection(std::string_view section) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace platform
