// Catalogue paths on Windows, where they are native paths already: the file system ignores
// letter case itself, so nothing is listed and nothing is matched.
#include <algorithm>
#include <string>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {

std::pair<std::string_view, std::string_view> SplitNativePath(const std::string& native_path) {
    const std::string_view path = native_path;
    const std::size_t separator = LastSeparator(path);
    if (separator == std::string_view::npos) {
        // "C:NAME" is NAME in drive C's current folder.
        if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
        return {".", path};
    }
    // The root keeps its separator ("\", "C:\"), so that it still names the root.
    const bool at_root = separator == 0 || (separator == 2 && path[1] == ':');
    return {path.substr(0, at_root ? separator + 1 : separator), path.substr(separator + 1)};
}

std::string JoinNativePath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());  // one allocation, not two
    path.append(folder);
    if (!path.empty() && !IsSeparator(path.back()) && path.back() != ':') path += '\\';
    path.append(name);
    return path;
}

std::string NativeFolderKey(std::string_view native_folder) {
    std::string key = UpperCase(native_folder);
    std::replace(key.begin(), key.end(), '/', '\\');
    while (key.size() > 1 && key.back() == '\\' && key[key.size() - 2] != ':') key.pop_back();
    return key;
}

class PathResolver::Cache {};

PathResolver::PathResolver() = default;
PathResolver::~PathResolver() = default;

std::string PathResolver::Resolve(std::string_view catalogue_path) {
    std::string native(catalogue_path);
    for (char& c : native) {
        if (c == '/') c = '\\';
    }
    return native;
}

// The system keeps no listing of ours to keep in step or to fetch ahead.
void PathResolver::Prefetch(const std::vector<std::string_view>&) {}
void PathResolver::NoteCreated(const std::string&) {}
void PathResolver::NoteRemoved(const std::string&) {}
void PathResolver::ForgetListings() {}
void PathResolver::ProbeNamesIn(std::string_view) {}

}  // namespace platform
