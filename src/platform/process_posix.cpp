/*
 * Answers process.h from the C library's calls, each function on its own and with no shared state.
 */
#include <sys/random.h>
#include <unistd.h>

#include <chrono>

#include "platform/process.h"

namespace platform::internal {

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(getpid()); }

std::string HostName() {
    // Zeroed and offered one byte short, so that a name cut at 255 bytes still ends in a null.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::uint64_t RandomBits() {
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) == sizeof random) return random;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace platform::internal
