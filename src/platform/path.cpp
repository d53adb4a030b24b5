// What paths are alike on every system.
#include "platform/path.h"

#include "platform/text.h"

namespace platform {

std::size_t LastSeparator(std::string_view path) {
    // Backwards, byte by byte: find_last_of would search its set of two for every byte.
    for (std::size_t at = path.size(); at > 0; --at) {
        if (path[at - 1] == '\\' || path[at - 1] == '/') return at - 1;
    }
    return std::string_view::npos;
}

std::string_view BaseName(std::string_view source_path) {
    const std::size_t separator = LastSeparator(source_path);
    if (separator == std::string_view::npos) return {};
    return TrimTrailingBlanks(source_path.substr(separator + 1));
}

}  // namespace platform
