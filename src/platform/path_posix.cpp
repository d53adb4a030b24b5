// Case-insensitive path resolution on POSIX, where the file system tells upper from lower
// case but the catalogue's paths do not.
#include <dirent.h>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
    return path;
}

std::pair<std::string, std::string> SplitFolder(const std::string& native_path) {
    const std::size_t slash = native_path.rfind('/');
    if (slash == std::string::npos) return {".", native_path};
    return {slash == 0 ? "/" : native_path.substr(0, slash), native_path.substr(slash + 1)};
}

}  // namespace

std::string_view BaseName(std::string_view source_path) {
    const std::size_t separator = source_path.find_last_of("\\/");
    if (separator == std::string_view::npos) return {};
    return TrimTrailingBlanks(source_path.substr(separator + 1));
}

const PathResolver::Listing& PathResolver::ListingOf(const std::string& native_folder) {
    if (const auto found = listings_.find(native_folder); found != listings_.end()) {
        return found->second;
    }
    Listing listing;
    if (DIR* dir = opendir(native_folder.c_str())) {
        listing.readable = true;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") listing.Add(name);
        }
        closedir(dir);
    }
    return listings_.emplace(native_folder, std::move(listing)).first->second;
}

std::string PathResolver::Match(const std::string& native_folder, std::string_view component) {
    const Listing& listing = ListingOf(native_folder);
    if (!listing.readable) return std::string(component);  // take the name on trust
    if (listing.names.count(component) != 0) return std::string(component);
    const auto folded = listing.by_upper_case.find(UpperCase(component));
    return folded == listing.by_upper_case.end() ? std::string() : *folded->second.begin();
}

std::string PathResolver::Resolve(std::string_view catalogue_path) {
    std::string native;
    std::size_t pos = 0;
    if (!catalogue_path.empty() && IsSeparator(catalogue_path[0])) {
        native = "/";
        pos = 1;
    } else {
        native = ".";
    }
    bool matching = true;  // false once a component named nothing: the rest is kept as given
    while (pos <= catalogue_path.size()) {
        std::size_t end = pos;
        while (end < catalogue_path.size() && !IsSeparator(catalogue_path[end])) ++end;
        const std::string_view component = catalogue_path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == ".." || !matching) {
            native = JoinPath(native, component);
            continue;
        }
        const std::string match = Match(native, component);
        if (match.empty()) {
            matching = false;
            native = JoinPath(native, component);
        } else {
            native = JoinPath(native, match);
        }
    }
    return native;
}

void PathResolver::Listing::Add(const std::string& name) {
    names.insert(name);
    by_upper_case[UpperCase(name)].insert(name);
}

void PathResolver::Listing::Remove(const std::string& name) {
    if (names.erase(name) == 0) return;
    const auto folded = by_upper_case.find(UpperCase(name));
    folded->second.erase(name);
    if (folded->second.empty()) by_upper_case.erase(folded);
}

void PathResolver::NoteCreated(const std::string& native_path) {
    const auto [folder, name] = SplitFolder(native_path);
    const auto found = listings_.find(folder);
    if (found != listings_.end() && found->second.readable) found->second.Add(name);
}

void PathResolver::NoteRemoved(const std::string& native_path) {
    const auto [folder, name] = SplitFolder(native_path);
    const auto found = listings_.find(folder);
    if (found != listings_.end()) found->second.Remove(name);
}

}  // namespace platform
