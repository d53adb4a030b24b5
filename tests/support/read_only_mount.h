// A folder shown read-only at another path for the test's length: a bind mount remounted
// read-only, as a read-only file system (a write-protected share, a mount with "ro") shows it.
// Mounting needs root with CAP_SYS_ADMIN; mounted() says whether it worked, error() why not.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class ReadOnlyMount {
public:
    ReadOnlyMount(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directories(at);
        if (mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            error_ = std::strerror(errno);
            read_only_ = false;
        }
    }
    ~ReadOnlyMount() {
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool mounted() const { return mounted_ && read_only_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    bool read_only_ = true;
    std::string error_;
};

}  // namespace testing_support
