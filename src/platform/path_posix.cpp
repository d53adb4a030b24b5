// Case-insensitive path resolution on POSIX, where the file system tells upper from lower
// case but the catalogue's paths do not.
#include <dirent.h>

#include <algorithm>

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
    if (!listing.readable || listing.names.find(component) != listing.names.end()) {
        return std::string(component);  // taken on trust, or the exact name
    }
    const auto folded = listing.by_upper_case.find(UpperCase(component));
    return folded == listing.by_upper_case.end() ? std::string() : folded->second.front();
}

std::string PathResolver::Append(const Folder& folder, std::string_view component) {
    if (!folder.matched || component == "..") return JoinPath(folder.native, component);
    const std::string match = Match(folder.native, component);
    return JoinPath(folder.native, match.empty() ? std::string(component) : match);
}

PathResolver::Folder PathResolver::ResolveFolder(std::string_view catalogue_folder,
                                                 bool absolute) {
    std::string key(absolute ? "/" : ".");
    key.append(catalogue_folder);
    if (const auto found = folders_.find(key); found != folders_.end()) return found->second;
    Folder folder{absolute ? "/" : ".", true};
    std::size_t pos = 0;
    while (pos < catalogue_folder.size()) {
        std::size_t end = pos;
        while (end < catalogue_folder.size() && !IsSeparator(catalogue_folder[end])) ++end;
        const std::string_view component = catalogue_folder.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".") continue;
        if (!folder.matched || component == "..") {
            folder.native = JoinPath(folder.native, component);
            continue;
        }
        const std::string match = Match(folder.native, component);
        folder.matched = !match.empty();
        folder.native = JoinPath(folder.native, folder.matched ? match : std::string(component));
    }
    folders_.emplace(key, folder);
    return folder;
}

std::string PathResolver::Resolve(std::string_view catalogue_path) {
    const bool absolute = !catalogue_path.empty() && IsSeparator(catalogue_path[0]);
    std::string_view rest = absolute ? catalogue_path.substr(1) : catalogue_path;
    const std::size_t last = rest.find_last_of("\\/");
    const std::string_view folder_part =
        last == std::string_view::npos ? std::string_view() : rest.substr(0, last);
    const std::string_view leaf = last == std::string_view::npos ? rest : rest.substr(last + 1);
    const Folder folder = ResolveFolder(folder_part, absolute);
    if (leaf.empty() || leaf == ".") return folder.native;
    return Append(folder, leaf);
}

void PathResolver::Listing::Add(const std::string& name) {
    if (!names.insert(name).second) return;
    std::vector<std::string>& same = by_upper_case[UpperCase(name)];
    same.insert(std::lower_bound(same.begin(), same.end(), name), name);
}

void PathResolver::Listing::Remove(const std::string& name) {
    if (names.erase(name) == 0) return;
    const auto folded = by_upper_case.find(UpperCase(name));
    std::vector<std::string>& same = folded->second;
    same.erase(std::find(same.begin(), same.end(), name));
    if (same.empty()) by_upper_case.erase(folded);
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
