// A fresh working folder per test: created empty, made the process's current folder, and
// removed with everything in it when the fixture goes away, even after a failed assertion.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace testing_support {

class TempWorkingFolder {
public:
    TempWorkingFolder();
    ~TempWorkingFolder();
    TempWorkingFolder(const TempWorkingFolder&) = delete;
    TempWorkingFolder& operator=(const TempWorkingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to the relative path `name` (folders created as needed) and, when given,
    // sets its modification time to the local date and time `modified`.
    void WriteFile(const std::string& name, std::string_view bytes,
                   std::optional<platform::LocalStamp> modified = std::nullopt) const;
    void MakeFolder(const std::string& name) const;

    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Local modification date and time of a file, as a directory listing gives them.
    platform::LocalStamp Modified(const std::string& name) const;

    // Every file below the folder as "relative/path (size)" lines, sorted: a whole backup
    // result in one comparison. Folders whose names are in `skip` are left out.
    std::string Tree(std::initializer_list<std::string_view> skip = {}) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The path named by UTF-8 text, as the program names files on every system (Windows would
// read a narrow path in its ANSI code page), and a path's UTF-8 text.
std::filesystem::path PathOfUtf8(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// A local date and time in the form a directory listing gives, for compact fixtures.
platform::LocalStamp Local(int year, int month, int day, int hours, int minutes, int seconds);

}  // namespace testing_support
