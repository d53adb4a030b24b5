/*
 * Answers FileBehindLinks by passing the path unchanged to internal::LinkTarget.
 */
#include "platform/folder_watcher.h"

#include "platform/link_target.h"

namespace platform {

std::string FileBehindLinks(const std::string& native_path) {
    return internal::LinkTarget(native_path);
}

}  // namespace platform
