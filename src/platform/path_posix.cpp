// Case-insensitive path resolution on POSIX, where the file system tells upper from lower
// case but the catalogue's paths do not.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/folded_names.h"
#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

// Whether the folder holds an entry of exactly this name (anything: a file, a folder, a link,
// even a broken one), as its listing would show it.
bool HoldsExactly(const std::string& native_folder, std::string_view name) {
    struct stat info {};
    return lstat(JoinNativePath(native_folder, name).c_str(), &info) == 0;
}

// At most this many spellings of a name are tried one by one in a probed folder (a base name
// of 12 letters); a name of more is matched through the folder's listing.
constexpr std::size_t kMostSpellingsTried = 4096;
// And at most this many in all while the cache lives (an operation): a pass that stores a
// thousand files of short names would otherwise ask the folder some 400,000 times for names
// that are not there (two seconds of the system's time for 1,000 versions of 100 KiB), where
// one listing answers every name after. A pass that stores a few files never reaches it.
constexpr std::size_t kMostSpellingsTriedInAll = 4 * kMostSpellingsTried;

}  // namespace

std::pair<std::string_view, std::string_view> SplitNativePath(const std::string& native_path) {
    const std::string_view path = native_path;
    // memrchr looks at many bytes at once where rfind takes them one by one.
    const void* last = memrchr(path.data(), '/', path.size());
    const std::size_t slash =
        last == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(last) - path.data());
    if (slash == std::string_view::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string JoinNativePath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());  // one allocation, not two
    path.append(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(name);
    return path;
}

std::string NativeFolderKey(std::string_view native_folder) { return std::string(native_folder); }

class PathResolver::Cache {
public:
    std::string Resolve(std::string_view catalogue_path);
    void Prefetch(const std::vector<std::string_view>& catalogue_paths);
    void NoteCreated(const std::string& native_path);
    void NoteRemoved(const std::string& native_path);
    void Forget() {
        listings_.clear();
        ForgetFolders();
    }
    void ProbeNamesIn(std::string_view catalogue_folder) {
        probed_folder_ = catalogue_folder;
        ForgetFolders();
    }

private:
    // The hashes of a set of names, in open addressing: which names are there is asked of
    // the folder itself when a hash is found, so a hash that stays after its name went (or
    // that two names share) costs one lstat, never a wrong answer.
    class NameHashes {
    public:
        void Add(std::string_view name);
        bool MayHold(std::string_view name) const;

    private:
        static std::size_t HashOf(std::string_view name);  // never 0
        void Insert(std::size_t hash);
        std::vector<std::size_t> slots_;  // 0 = empty; a power of two in size
        std::size_t count_ = 0;
    };
    // A folder's names. Most names in the backup folder are already upper-cased (every
    // version is), so those are kept as hashes only: reading a folder of 200,000 versions
    // then allocates nothing per name.
    struct Listing {
        bool readable = false;
        // The names already upper-cased.
        NameHashes upper;
        // The other names: upper-cased name -> the first, in sorted order, of them.
        internal::FoldedNames first;
        // The further names that fold to the same (a folder holding both "a.app" and "A.app"),
        // sorted; nearly always none, so a lookup seldom needs this.
        TextMap<std::vector<std::string>> more;
        void Add(std::string_view name, std::string& scratch);
        void Remove(std::string_view name, std::string& scratch);
    };
    // A catalogue folder resolved: its native path, whether every component matched (when one
    // did not, the names below it are kept as given), and its listing once one was needed.
    struct Folder {
        std::string native;
        bool matched;
        const Listing* listing = nullptr;
        std::optional<bool> probed;  // whether it is the folder of ProbeNamesIn, once asked
    };
    const Listing& ListingOf(const std::string& native_folder);
    const Listing* CachedListing(const std::string& native_folder) const;
    // The entry of the folder that `component` names, or empty when none does: the exact name
    // when the folder holds it and its listing is not cached (`listing` null), else through
    // the listing, which is read when needed and left in `listing`.
    std::string_view Find(const std::string& native_folder, const Listing*& listing,
                          std::string_view component);
    // The entry of `listing` (of `native_folder`) that `component` names, or empty when none
    // does; valid until the next lookup.
    std::string_view Match(const std::string& native_folder, const Listing& listing,
                           std::string_view component);
    // The entry of `native_folder` that `component` names, found by trying its spellings one
    // by one; empty when none is there; nullopt when the name has too many spellings or the
    // folder answered with anything but "no such entry".
    std::optional<std::string_view> Probe(const std::string& native_folder,
                                          std::string_view component);
    bool IsProbed(Folder& folder);
    void ForgetFolders() {
        for (auto& folders : folders_) folders.clear();
        for (auto& last : last_folders_) last = nullptr;
        spellings_left_ = kMostSpellingsTriedInAll;
    }
    Folder& ResolveFolder(std::string_view catalogue_folder, bool absolute);
    // The folder of a catalogue path, resolved, and its last component in `leaf`.
    Folder& FolderOf(std::string_view catalogue_path, std::string_view& leaf);

    std::string probed_folder_;  // ProbeNamesIn's catalogue folder, as given
    std::string probed_;         // the entry Probe found
    std::size_t spellings_left_ = kMostSpellingsTriedInAll;  // that Probe may still try
    TextMap<Listing> listings_;
    // Each folder of the watched files is resolved once per operation, not once per file;
    // absolute and relative catalogue folders apart.
    TextMap<Folder> folders_[2];
    // The one of each asked last: the files of a folder come one after the other.
    std::pair<const std::string, Folder>* last_folders_[2] = {nullptr, nullptr};
    std::string folded_;  // scratch space for the upper-cased component being matched
    // Prefetch's names whose entries were asked for: their folder's table and hash.
    std::vector<std::pair<const internal::FoldedNames*, std::uint32_t>> ahead_;
};

void PathResolver::Cache::NameHashes::Add(std::string_view name) {
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<std::size_t> old(std::max<std::size_t>(64, 2 * slots_.size()), 0);
        old.swap(slots_);
        count_ = 0;
        for (const std::size_t hash : old) {
            if (hash != 0) Insert(hash);
        }
    }
    Insert(HashOf(name));
}

bool PathResolver::Cache::NameHashes::MayHold(std::string_view name) const {
    if (slots_.empty()) return false;
    const std::size_t hash = HashOf(name);
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        if (slots_[at] == hash) return true;
        if (slots_[at] == 0) return false;
    }
}

std::size_t PathResolver::Cache::NameHashes::HashOf(std::string_view name) {
    return std::max<std::size_t>(1, TextHash{}(name));
}

void PathResolver::Cache::NameHashes::Insert(std::size_t hash) {
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        if (slots_[at] == hash) return;
        if (slots_[at] == 0) {
            slots_[at] = hash;
            ++count_;
            return;
        }
    }
}

const PathResolver::Cache::Listing& PathResolver::Cache::ListingOf(
    const std::string& native_folder) {
    if (const auto found = listings_.find(native_folder); found != listings_.end()) {
        return found->second;
    }
    Listing listing;
    if (DIR* dir = opendir(native_folder.c_str())) {
        listing.readable = true;
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") listing.Add(name, folded_);
        }
        closedir(dir);
    }
    return listings_.emplace(native_folder, std::move(listing)).first->second;
}

const PathResolver::Cache::Listing* PathResolver::Cache::CachedListing(
    const std::string& native_folder) const {
    const auto found = listings_.find(native_folder);
    return found != listings_.end() ? &found->second : nullptr;
}

std::string_view PathResolver::Cache::Find(const std::string& native_folder,
                                           const Listing*& listing, std::string_view component) {
    if (listing == nullptr) listing = CachedListing(native_folder);
    if (listing == nullptr) {
        if (HoldsExactly(native_folder, component)) return component;
        listing = &ListingOf(native_folder);
    }
    return Match(native_folder, *listing, component);
}

std::string_view PathResolver::Cache::Match(const std::string& native_folder,
                                            const Listing& listing, std::string_view component) {
    if (!listing.readable) return component;  // taken on trust
    UpperCaseInto(component, folded_);
    const bool upper_there = listing.upper.MayHold(folded_) && HoldsExactly(native_folder, folded_);
    if (upper_there && folded_ == component) return component;
    const std::string_view first = listing.first.Find(folded_);
    if (first.empty()) {
        if (upper_there) return folded_;
        return {};
    }
    // The exact name when the folder holds one, else the first in sorted order.
    if (first == component) return first;
    if (const auto more = listing.more.empty() ? listing.more.end() : listing.more.find(folded_);
        more != listing.more.end()) {
        const auto exact = std::find(more->second.begin(), more->second.end(), component);
        if (exact != more->second.end()) return *exact;
    }
    if (upper_there && std::string_view(folded_) < first) return folded_;
    return first;
}

PathResolver::Cache::Folder& PathResolver::Cache::ResolveFolder(std::string_view catalogue_folder,
                                                                bool absolute) {
    auto& folders = folders_[absolute ? 1 : 0];
    auto*& last = last_folders_[absolute ? 1 : 0];
    if (last != nullptr && last->first == catalogue_folder) return last->second;
    if (const auto found = folders.find(catalogue_folder); found != folders.end()) {
        last = &*found;
        return found->second;
    }
    Folder folder{absolute ? "/" : ".", true, nullptr, std::nullopt};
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
        const Listing* listing = nullptr;
        const std::string_view match = Find(folder.native, listing, component);
        folder.matched = !match.empty();
        folder.native = JoinNativePath(folder.native, folder.matched ? match : component);
    }
    last = &*folders.emplace(catalogue_folder, std::move(folder)).first;
    return last->second;
}

std::optional<std::string_view> PathResolver::Cache::Probe(const std::string& native_folder,
                                                           std::string_view component) {
    const std::optional<std::vector<std::string>> spellings =
        SpellingsOf(component, std::min(kMostSpellingsTried, spellings_left_));
    if (!spellings) return std::nullopt;
    spellings_left_ -= spellings->size();
    // Each spelling relative to the folder, so that the kernel walks its path once.
    const int folder = open(native_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return std::nullopt;
    probed_.clear();
    bool found = false;
    bool answered = true;
    for (const std::string& spelling : *spellings) {
        struct stat info {};
        if (fstatat(folder, spelling.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            // The first in sorted order, as a listing would give it.
            if (!found || spelling < probed_) probed_ = spelling;
            found = true;
        } else if (errno != ENOENT) {
            answered = false;
            break;
        }
    }
    close(folder);
    if (!answered) return std::nullopt;
    return found ? std::string_view(probed_) : std::string_view();
}

bool PathResolver::Cache::IsProbed(Folder& folder) {
    if (!folder.probed) {
        const std::string_view probed = probed_folder_;
        const bool absolute = !probed.empty() && IsSeparator(probed[0]);
        folder.probed =
            !probed.empty() &&
            ResolveFolder(absolute ? probed.substr(1) : probed, absolute).native == folder.native;
    }
    return *folder.probed;
}

PathResolver::Cache::Folder& PathResolver::Cache::FolderOf(std::string_view catalogue_path,
                                                           std::string_view& leaf) {
    const bool absolute = !catalogue_path.empty() && IsSeparator(catalogue_path[0]);
    std::string_view rest = absolute ? catalogue_path.substr(1) : catalogue_path;
    const std::size_t last = LastSeparator(rest);
    const std::string_view folder_part =
        last == std::string_view::npos ? std::string_view() : rest.substr(0, last);
    leaf = last == std::string_view::npos ? rest : rest.substr(last + 1);
    return ResolveFolder(folder_part, absolute);
}

void PathResolver::Cache::Prefetch(const std::vector<std::string_view>& catalogue_paths) {
    // Each name's slot, then the record each slot names: by the time the second round reaches
    // a name, the slot asked for in the first has come.
    ahead_.clear();
    for (const std::string_view path : catalogue_paths) {
        std::string_view leaf;
        const Folder& folder = FolderOf(path, leaf);
        if (!folder.matched || folder.listing == nullptr || !folder.listing->readable) continue;
        UpperCaseInto(leaf, folded_);
        const std::uint32_t hash = internal::FoldedNames::HashOf(folded_);
        folder.listing->first.PrefetchSlot(hash);
        ahead_.emplace_back(&folder.listing->first, hash);
    }
    for (const auto& [names, hash] : ahead_) names->PrefetchRecord(hash);
}

std::string PathResolver::Cache::Resolve(std::string_view catalogue_path) {
    std::string_view leaf;
    Folder& folder = FolderOf(catalogue_path, leaf);
    if (leaf.empty() || leaf == ".") return folder.native;
    if (!folder.matched || leaf == "..") return JoinNativePath(folder.native, leaf);
    if (folder.listing == nullptr && IsProbed(folder)) {
        if (HoldsExactly(folder.native, leaf)) return JoinNativePath(folder.native, leaf);
        if (const std::optional<std::string_view> probed = Probe(folder.native, leaf)) {
            return JoinNativePath(folder.native, probed->empty() ? leaf : *probed);
        }
    }
    const std::string_view match = Find(folder.native, folder.listing, leaf);
    return JoinNativePath(folder.native, match.empty() ? leaf : match);
}

void PathResolver::Cache::Listing::Add(std::string_view name, std::string& scratch) {
    UpperCaseInto(name, scratch);
    if (scratch == name) {
        upper.Add(name);
        return;
    }
    const std::string_view kept = first.Add(scratch, name);
    if (kept.empty() || kept == name) return;
    std::vector<std::string>& others = more[scratch];
    // The sorted-first name stays in `first`; the one it displaces joins the others.
    std::string other(name);
    if (other < kept) {
        std::string displaced(kept);
        first.Set(scratch, other);
        other = std::move(displaced);
    }
    const auto at = std::lower_bound(others.begin(), others.end(), other);
    if (at == others.end() || *at != other) others.insert(at, std::move(other));
}

void PathResolver::Cache::Listing::Remove(std::string_view name, std::string& scratch) {
    UpperCaseInto(name, scratch);
    // An upper-cased name's hash stays: the folder answers for it at the next lookup.
    if (scratch == name) return;
    const std::string_view kept = first.Find(scratch);
    if (kept.empty()) return;
    const auto others = more.find(scratch);
    if (kept == name) {
        if (others == more.end()) {
            first.Erase(scratch);
            return;
        }
        first.Set(scratch, others->second.front());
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
    if (found != listings_.end() && found->second.readable) found->second.Add(name, folded_);
}

void PathResolver::Cache::NoteRemoved(const std::string& native_path) {
    const auto [folder, name] = SplitNativePath(native_path);
    const auto found = listings_.find(folder);
    if (found != listings_.end()) found->second.Remove(name, folded_);
}

PathResolver::PathResolver() : cache_(std::make_unique<Cache>()) {}
PathResolver::~PathResolver() = default;

std::string PathResolver::Resolve(std::string_view catalogue_path) {
    return cache_->Resolve(catalogue_path);
}

void PathResolver::Prefetch(const std::vector<std::string_view>& catalogue_paths) {
    cache_->Prefetch(catalogue_paths);
}
void PathResolver::NoteCreated(const std::string& native_path) { cache_->NoteCreated(native_path); }
void PathResolver::NoteRemoved(const std::string& native_path) { cache_->NoteRemoved(native_path); }
void PathResolver::ForgetListings() { cache_->Forget(); }
void PathResolver::ProbeNamesIn(std::string_view catalogue_folder) {
    cache_->ProbeNamesIn(catalogue_folder);
}

}  // namespace platform
