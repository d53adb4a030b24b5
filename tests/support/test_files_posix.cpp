#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/test_files.h"

namespace testing_support {

std::filesystem::path MakeUniqueFolder(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool SetModifiedSeconds(const std::filesystem::path& file, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

bool ModifiedSeconds(const std::filesystem::path& file, std::int64_t& seconds) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return false;
    seconds = info.st_mtim.tv_sec;
    return true;
}

}  // namespace testing_support
