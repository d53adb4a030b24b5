// Where a copy onto a path that is a symbolic link writes, on every system.
#pragma once

#include <string>

namespace platform::internal {

// The file a copy onto `native_path` replaces: the path itself, or when it is a symbolic link,
// the file at the end of its chain of links (a relative link read from its own folder), so
// that a working file kept as a link is restored into the file it points to and the link
// stays. A link that points to nothing yet gives the path it names, where the copy then
// creates the file; a loop of links, or a link that cannot be read, gives `native_path`.
std::string LinkTarget(const std::string& native_path);

}  // namespace platform::internal
