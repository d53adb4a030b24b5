// What the platform layer's own files need to know of the running process.
#pragma once

#include <cstdint>
#include <string>

namespace platform::internal {

std::uint64_t CurrentProcessId();

// The name of this machine on its network; empty when the system gives none.
std::string HostName();

// 64 bits from the system's random source; the clock's when it has none to give, which
// still differs between calls.
std::uint64_t RandomBits();

}  // namespace platform::internal
