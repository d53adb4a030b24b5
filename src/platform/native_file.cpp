#include <algorithm>

#include "platform/native_file_internal.h"

namespace platform::internal {

Result<std::string> ReadUpTo(std::size_t count, const ReadSome& read_some) {
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    std::string bytes;
    while (bytes.size() < count) {
        const std::size_t filled = bytes.size();
        const std::size_t wanted = std::min(kChunk, count - filled);
        bytes.resize(filled + wanted);
        const Result<std::size_t> got = read_some(bytes.data() + filled, wanted);
        if (!got.ok()) return got.status();
        bytes.resize(filled + *got);
        if (*got == 0) break;
    }
    return bytes;
}

}  // namespace platform::internal
