// Catalogue paths to native paths. The catalogue keeps every path in the Windows form
// (".\BACKUPS\140705-0930-VENTAS.APP", "/HOME/ANA/PROY/VENTAS.APP" or "C:\PROY\VENTAS.APP"),
// upper-cased; letter case carries no meaning in them. This module is the only place that
// knows how such a path reaches a real file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace platform {

// The part of a source path after its last folder separator ("\", and "/" on POSIX), with
// trailing blanks removed; empty when the path has no separator or ends with one.
std::string_view BaseName(std::string_view source_path);

// A native path's folder ("." when it has none, "/" at the root) and its last component, as
// views into `native_path`; the component ends where the path does, so its data() is a
// NUL-terminated name.
std::pair<std::string_view, std::string_view> SplitNativePath(const std::string& native_path);

// The native path of `name` in the native folder `folder`.
std::string JoinNativePath(std::string_view folder, std::string_view name);

// Resolves catalogue paths to native ones. On POSIX "\" becomes "/" and every component is
// matched ignoring letter case: an entry of exactly that name when the folder holds one,
// otherwise the first entry in sorted order whose upper-cased name equals the component's.
// A component that matches nothing is kept as given, and so is everything after it, so a
// file that does not exist yet is created under the name given, in the folder resolved.
//
// Folder listings are cached, so that no folder is read twice while the cache lives. The
// owner clears the cache at the start of each operation (a backup pass, a restore), and tells
// it of files it creates or removes itself meanwhile. Not thread-safe.
class PathResolver {
public:
    std::string Resolve(std::string_view catalogue_path);

    // Keeps the cached listing of the file's folder in step after the file was created or
    // removed under exactly this native path.
    void NoteCreated(const std::string& native_path);
    void NoteRemoved(const std::string& native_path);

    void ForgetListings() {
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

}  // namespace platform
