#include <algorithm>

#include "platform/native_file_internal.h"

namespace platform::internal {

Result<std::string> ReadUpTo(std::size_t count, const ReadSome& read_some) {
    // Most files read whole are a few hundred bytes (settings, a catalogue's header): the
    // buffer starts small and doubles, so that they touch no fresh memory they do not fill.
    constexpr std::size_t kFirstChunk = std::size_t{4} * 1024;
    constexpr std::size_t kLargestChunk = std::size_t{64} * 1024;
    std::string bytes;
    while (bytes.size() < count) {
        const std::size_t filled = bytes.size();
        const std::size_t chunk = std::clamp(filled, kFirstChunk, kLargestChunk);
        const std::size_t wanted = std::min(chunk, count - filled);
        bytes.resize(filled + wanted);
        const Result<std::size_t> got = read_some(bytes.data() + filled, wanted);
        if (!got.ok()) return got.status();
        bytes.resize(filled + *got);
        if (*got == 0) break;
    }
    return bytes;
}

}  // namespace platform::internal
