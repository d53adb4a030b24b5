// Case-insensitive path resolution on POSIX, where the file system tells upper from lower
// case but the catalogue's paths do not.
#include <dirent.h>

#include <algorithm>
#include <vector>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::pair<std::string_view, std::string_view> SplitNativePath(const std::string& native_path) {
    const std::string_view path = native_path;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string JoinNativePath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
    return path;
}

std::string_view BaseName(std::string_view source_path) {
    const std::size_t separator = source_path.find_last_of("\\/");
    if (separator == std::string_view::npos) return {};
    return TrimTrailingBlanks(source_path.substr(separator + 1));
}

class PathResolver::Cache {
  public:
    std::string Resolve(std::string_view catalogue_path);
    void NoteCreated(const std::string& native_path);
    void NoteRemoved(const std::string& native_path);
    void Forget() {
        listings_.clear();
        for (auto& folders : folders_) folders.clear();
    }

  private:
    struct Listing {
        bool readable = false;
        // Upper-cased name → the first, in sorted order, of the names that fold to it.
        TextMap<std::string> first;
        // The further names that fold to the same (a folder holding both "a.app" and "A.APP"),
        // sorted; nearly always none, so a lookup seldom needs this.
        TextMap<std::vector<std::string>> more;
        void Add(const std::string& name);
        void Remove(const std::string& name);
    };
    // A catalogue folder resolved: its native path, whether every component matched (when one
    // did not, the names below it are kept as given), and its listing once read.
    struct Folder {
        std::string native;
        bool matched;
        const Listing* listing = nullptr;
    };
    const Listing& ListingOf(const std::string& native_folder);
    // The entry of `listing` that `component` names, or empty when none does.
    std::string_view Match(const Listing& listing, std::string_view component);
    Folder& ResolveFolder(std::string_view catalogue_folder, bool absolute);

    TextMap<Listing> listings_;
    // Each folder of the watched files is resolved once per operation, not once per file;
    // absolute and relative catalogue folders apart.
    TextMap<Folder> folders_[2];
    std::string folded_;  // scratch space for the upper-cased component being matched
};

const PathResolver::Cache::Listing& PathResolver::Cache::ListingOf(
    const std::string& native_folder) {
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

std::string_view PathResolver::Cache::Match(const Listing& listing, std::string_view component) {
    if (!listing.readable) return component;  // taken on trust
    UpperCaseInto(component, folded_);
    const auto first = listing.first.find(folded_);
    if (first == listing.first.end()) return {};
    // The exact name when the folder holds one, else the first in sorted order.
    if (first->second == component || listing.more.empty()) return first->second;
    if (const auto more = listing.more.find(folded_); more != listing.more.end()) {
        const auto exact = std::find(more->second.begin(), more->second.end(), component);
        if (exact != more->second.end()) return *exact;
    }
    return first->second;
}

PathResolver::Cache::Folder& PathResolver::Cache::ResolveFolder(std::string_view catalogue_folder,
                                                                bool absolute) {
    auto& folders = folders_[absolute ? 1 : 0];
    if (const auto found = folders.find(catalogue_folder); found != folders.end()) {
        return found->second;
    }
    Folder folder{absolute ? "/" : ".", true};
    std::size_t pos = 0;
    while (pos < catalogue_folder.size()) {
        std::size_t end = pos;
        while (end < catalogue_folder.size() && !IsSeparator(catalogue_folder[end])) ++end;
        const std::string_view component = catalogue_folder.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".") continue;
        if (!folder.matched || component == "..") {
            folder.native = JoinNativePath(folder.native, component);
            continue;
        }
        const std::string_view match = Match(ListingOf(folder.native), component);
        folder.matched = !match.empty();
        folder.native = JoinNativePath(folder.native, folder.matched ? match : component);
    }
    return folders.emplace(catalogue_folder, std::move(folder)).first->second;
}

std::string PathResolver::Cache::Resolve(std::string_view catalogue_path) {
    const bool absolute = !catalogue_path.empty() && IsSeparator(catalogue_path[0]);
    std::string_view rest = absolute ? catalogue_path.substr(1) : catalogue_path;
    const std::size_t last = rest.find_last_of("\\/");
    const std::string_view folder_part =
        last == std::string_view::npos ? std::string_view() : rest.substr(0, last);
    const std::string_view leaf = last == std::string_view::npos ? rest : rest.substr(last + 1);
    Folder& folder = ResolveFolder(folder_part, absolute);
    if (leaf.empty() || leaf == ".") return folder.native;
    if (!folder.matched || leaf == "..") return JoinNativePath(folder.native, leaf);
    if (folder.listing == nullptr) folder.listing = &ListingOf(folder.native);
    const std::string_view match = Match(*folder.listing, leaf);
    return JoinNativePath(folder.native, match.empty() ? leaf : match);
}

void PathResolver::Cache::Listing::Add(const std::string& name) {
    const std::string folded = UpperCase(name);
    const auto [first_name, added] = first.try_emplace(folded, name);
    if (added || first_name->second == name) return;
    std::vector<std::string>& others = more[folded];
    // The sorted-first name stays in `first`; the one it displaces joins the others.
    std::string other = name;
    if (other < first_name->second) std::swap(other, first_name->second);
    const auto at = std::lower_bound(others.begin(), others.end(), other);
    if (at == others.end() || *at != other) others.insert(at, std::move(other));
}

void PathResolver::Cache::Listing::Remove(const std::string& name) {
    const std::string folded = UpperCase(name);
    const auto first_name = first.find(folded);
    if (first_name == first.end()) return;
    const auto others = more.find(folded);
    if (first_name->second == name) {
        if (others == more.end()) {
            first.erase(first_name);
            return;
        }
        first_name->second = std::move(others->second.front());
        others->second.erase(others->second.begin());
    } else if (others != more.end()) {
        const auto at = std::find(others->second.begin(), others->second.end(), name);
        if (at != others->second.end()) others->second.erase(at);
    }
    if (others != more.end() && others->second.empty()) more.erase(others);
}

void PathResolver::Cache::NoteCreated(const std::string& native_path) {
    const auto [folder, name] = SplitNativePath(native_path);
    const auto found = listings_.find(folder);
    if (found != listings_.end() && found->second.readable) found->second.Add(std::string(name));
}

void PathResolver::Cache::NoteRemoved(const std::string& native_path) {
    const auto [folder, name] = SplitNativePath(native_path);
    const auto found = listings_.find(folder);
    if (found != listings_.end()) found->second.Remove(std::string(name));
}

PathResolver::PathResolver() : cache_(std::make_unique<Cache>()) {}
PathResolver::~PathResolver() = default;

std::string PathResolver::Resolve(std::string_view catalogue_path) {
    return cache_->Resolve(catalogue_path);
}
void PathResolver::NoteCreated(const std::string& native_path) { cache_->NoteCreated(native_path); }
void PathResolver::NoteRemoved(const std::string& native_path) { cache_->NoteRemoved(native_path); }
void PathResolver::ForgetListings() { cache_->Forget(); }

}  // namespace platform
