// What the real file system's tests share across their files: the one for both systems
// (file_system_test.cpp) and the one of each system's own means (file_system_<os>_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/temp_working_folder.h"
#include "support/test_files.h"

namespace platform {

inline void PrintTo(const PathInfo& info, std::ostream* out) {
    *out << (info.exists ? "exists" : "missing");
    if (info.entry) {
        *out << " {size " << info.entry->size << ", date " << info.entry->date << ", time "
             << info.entry->time << "}";
    }
}

namespace file_system_test {

constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;

inline std::string RandomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The modification time of `name` (below the current folder) set to the instant, to the
// precision the system keeps.
inline void SetModified(const std::string& name, std::int64_t seconds, long nanoseconds) {
    if (!testing_support::SetModifiedSeconds(testing_support::PathOfUtf8(name), seconds,
                                             nanoseconds)) {
        throw std::runtime_error("cannot set the time of " + name);
    }
}

inline std::int64_t LocalSeconds(int year, int month, int day, int hours, int minutes,
                                 int seconds) {
    return UnixSecondsFromLocalStamp(
        testing_support::Local(year, month, day, hours, minutes, seconds));
}

inline DirectoryEntry Entry(std::uint32_t size, int year, int month, int day, ClockTime time) {
    return {size, DayNumberFromCivil(year, month, day), time};
}

inline std::string Repeat(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// What a copy's hook heard: each count of bytes written, checked to come at least a step apart,
// the last one within a step of the end of a source of `size` bytes.
inline void ExpectToldEveryStep(const std::vector<std::uint64_t>& told, std::uint64_t size) {
    ASSERT_GE(told.size(), size / kCopyProgressBytes - 1);
    ASSERT_FALSE(told.empty());
    std::uint64_t previous = 0;
    for (const std::uint64_t copied : told) {
        EXPECT_GE(copied, previous + kCopyProgressBytes);
        previous = copied;
    }
    EXPECT_LE(told.back(), size);
    EXPECT_GT(told.back() + kCopyProgressBytes, size);
}

// What Examine gives for a path that is there but is no plain visible file, and for one that
// is not there.
inline const PathInfo kNotListed{true, std::nullopt};
inline const PathInfo kMissing{false, std::nullopt};

struct ExamineCase {
    const char* name;
    std::string path;
    PathInfo expected;
};

// Each case's path as the real file system's Examine and Exists see it.
inline void ExpectExamined(std::initializer_list<ExamineCase> cases) {
    const auto file_system = NewRealFileSystem();
    for (const ExamineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_system->Examine(c.path), c.expected);
        EXPECT_EQ(file_system->Exists(c.path), c.expected.exists);
    }
}

// A name longer than any file system's names (255).
inline const std::string kNameTooLong = ".\\" + std::string(300, 'N');

// A path longer than this system lets any path be, and the system's own error for a disk
// with no room left: each system's test file says what they are there.
extern const std::string kPathTooLong;
extern const int kDiskFullError;

}  // namespace file_system_test
}  // namespace platform
