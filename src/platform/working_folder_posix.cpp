/*
 * Asks getcwd for the current folder; any failure, such as a path longer than the buffer, gives an
 * empty text.
 */
#include <unistd.h>

#include <climits>

#include "platform/working_folder.h"

namespace platform {

std::string WorkingFolder() {
    char folder[PATH_MAX];
    return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string();
}

}  // namespace platform
