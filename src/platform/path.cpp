// What paths are alike on every system.
#include "platform/path.h"

#include "platform/text.h"

namespace platform {

std::string_view BaseName(std::string_view source_path) {
    const std::size_t separator = LastSeparator(source_path);
    if (separator == std::string_view::npos) return {};
    return TrimTrailingBlanks(source_path.substr(separator + 1));
}

}  // namespace platform
