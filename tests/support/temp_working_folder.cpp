/*
 * Moves the whole process into a new folder while the object lives, so that code using relative
 * paths works there, then moves back and removes the folder. The current folder belongs to the
 * process, not to a thread, so objects that overlap must end in reverse order. Helpers that cannot
 * write or read what a test asks for throw, which keeps a broken fixture from passing as a result.
 */
#include "support/temp_working_folder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/test_files.h"

namespace testing_support {

namespace fs = std::filesystem;

TempWorkingFolder::TempWorkingFolder() : previous_(fs::current_path()) {
    path_ = MakeUniqueFolder("arcavex-test-");
    // Thrown before the current folder changes, since the destructor does not run for an object
    // whose constructor threw.
    if (path_.empty()) throw std::runtime_error("cannot make a temporary working folder");
    fs::current_path(path_);
}

TempWorkingFolder::~TempWorkingFolder() {
    std::error_code ignored;
    // Left before it is removed, because Windows does not delete a folder that is a process's
    // current one. The error is dropped, as a destructor must not throw.
    fs::current_path(previous_, ignored);
    RemoveFolderTree(path_);
}

void TempWorkingFolder::WriteFile(const std::string& name, std::string_view bytes,
                                  std::optional<platform::LocalStamp> modified) const {
    const fs::path file = path_ / PathOfUtf8(name);
    fs::create_directories(file.parent_path());
    {
        // The inner block closes the file before its time is set; bytes flushed later would change
        // the modification time again.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + Utf8Of(file));
    }
    if (modified) {
        if (!SetModifiedSeconds(file, platform::UnixSecondsFromLocalStamp(*modified))) {
            throw std::runtime_error("cannot set the time of " + Utf8Of(file));
        }
    }
}

void TempWorkingFolder::MakeFolder(const std::string& name) const {
    fs::create_directories(path_ / PathOfUtf8(name));
}

std::string TempWorkingFolder::ReadFile(const std::string& name) const {
    std::ifstream in(path_ / PathOfUtf8(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool TempWorkingFolder::Exists(const std::string& name) const {
    std::error_code ignored;
    // The link itself is looked at, not its target, so a link that leads nowhere still counts as
    // existing.
    return fs::exists(fs::symlink_status(path_ / PathOfUtf8(name), ignored));
}

platform::LocalStamp TempWorkingFolder::Modified(const std::string& name) const {
    std::int64_t seconds = 0;
    if (!ModifiedSeconds(path_ / PathOfUtf8(name), seconds))
        throw std::runtime_error("no file " + name);
    return platform::LocalStampFromUnixSeconds(seconds);
}

std::string TempWorkingFolder::Tree(std::initializer_list<std::string_view> skip) const {
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(path_);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::u8string generic = fs::relative(it->path(), path_).generic_u8string();
        const std::string relative(generic.begin(), generic.end());
        if (it->is_directory()) {
            // The whole relative path is compared, so skipping "A" leaves out the top folder A but
            // not B/A.
            if (std::find(skip.begin(), skip.end(), relative) != skip.end()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // A file of 5 bytes in folder A reads "A/NOTAS.TXT (5)", with forward slashes on every
        // system. Folders get no line, so an empty one does not show.
        lines.push_back(relative + " (" + std::to_string(fs::file_size(it->path())) + ")");
    }
    // Directory iteration has no fixed order, so sorting is what makes two trees comparable.
    std::sort(lines.begin(), lines.end());
    std::string tree;
    for (const std::string& line : lines) tree += line + "\n";
    return tree;
}

fs::path PathOfUtf8(std::string_view utf8) {
    // The char8_t text tells the path that its bytes are UTF-8, whatever the system's narrow
    // encoding.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

platform::LocalStamp Local(int year, int month, int day, int hours, int minutes, int seconds) {
    // Packing and unpacking gives the time just the precision the packed form keeps, so it
    // compares equal to one read back from that form.
    return {platform::DayNumberFromCivil(year, month, day),
            platform::UnpackTime(
                platform::PackTime(platform::ClockTimeFrom(hours, minutes, seconds, 0)))};
}

}  // namespace testing_support
