// What the platform layer's own files need to know of the running process.
#pragma once

#include <cstdint>

namespace platform::internal {

std::uint64_t CurrentProcessId();

// 64 bits from the system's random source; the clock's when it has none to give, which
// still differs between calls.
std::uint64_t RandomBits();

}  // namespace platform::internal
