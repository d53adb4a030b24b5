// What the test fixtures need of the system beyond std::filesystem, one file per system.
#pragma once

#include <cstdint>
#include <filesystem>

namespace testing_support {

// A new, empty folder below the system's temporary folder, named `prefix` and a unique part.
std::filesystem::path MakeUniqueFolder(const char* prefix);

// The file's modification time (and access time) set to whole seconds since 1970 UTC.
bool SetModifiedSeconds(const std::filesystem::path& file, std::int64_t seconds);

// The file's modification time in whole seconds since 1970 UTC; false when it has none.
bool ModifiedSeconds(const std::filesystem::path& file, std::int64_t& seconds);

}  // namespace testing_support
