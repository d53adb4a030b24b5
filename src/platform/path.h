// Catalogue paths to native paths. The catalogue keeps every path in the Windows form
// (".\BACKUPS\140705-0930-VENTAS.APP", "/HOME/ANA/PROY/VENTAS.APP" or "C:\PROY\VENTAS.APP"),
// upper-cased; letter case carries no meaning in them. This module is the only place that
// knows how such a path reaches a real file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A folder separator of a catalogue path (and of a native one on Windows): "\" or "/".
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last folder separator of a path is; npos when it has none. Backwards, byte by
// byte: find_last_of would search its set of two for every byte.
inline std::size_t LastSeparator(std::string_view path) {
    for (std::size_t at = path.size(); at > 0; --at) {
        if (IsSeparator(path[at - 1])) return at - 1;
    }
    return std::string_view::npos;
}

// The part of a source path after its last folder separator ("\", and "/" on POSIX), with
// trailing blanks removed; empty when the path has no separator or ends with one.
std::string_view BaseName(std::string_view source_path);

// A native path's folder ("." when it has none, "/" at the root) and its last component, as
// views into `native_path`; the component ends where the path does, so its data() is a
// NUL-terminated name.
std::pair<std::string_view, std::string_view> SplitNativePath(const std::string& native_path);

// The native path of `name` in the native folder `folder`.
std::string JoinNativePath(std::string_view folder, std::string_view name);

// The spelling in which two native paths of one folder compare equal: on Windows, whose file
// system ignores letter case and takes either separator, upper-cased with "\"; on POSIX the
// path as it is (the resolver has already given it its real letter case).
std::string NativeFolderKey(std::string_view native_folder);

// Resolves catalogue paths to native ones. On POSIX "\" becomes "/" and every component is
// matched ignoring letter case: an entry of exactly that name when the folder holds one,
// otherwise the first entry in sorted order whose upper-cased name equals the component's.
// A component that matches nothing is kept as given, and so is everything after it, so a
// file that does not exist yet is created under the name given, in the folder resolved.
//
// A folder is listed only when a name is not there exactly as given: one lstat finds an exact
// name, so the backup folder's catalogue files and versions are found without reading its
// many names, while a folder of names in another letter case (most watched files) is listed
// at its first miss and then matched through its listing alone. In the one folder named by
// ProbeNamesIn a name that is not there at all (a version about to be made) is looked for in
// each of its other spellings instead, so that neither way is a second file ever made beside
// one whose name differs only in letter case.
//
// Folder listings are cached, so that no folder is read twice while the cache lives. The
// owner clears the cache at the start of each operation (a backup pass, a restore), and tells
// it of files it creates or removes itself meanwhile. Not thread-safe.
class PathResolver {
public:
    PathResolver();
    ~PathResolver();
    PathResolver(const PathResolver&) = delete;
    PathResolver& operator=(const PathResolver&) = delete;

    std::string Resolve(std::string_view catalogue_path);

    // Asks for the memory that resolving each of these paths will read, without waiting for
    // it, so that the lookups that follow wait for it together rather than one after the
    // other (where names are matched through cached listings; elsewhere nothing to do).
    void Prefetch(const std::vector<std::string_view>& catalogue_paths);

    // Keeps the cached listing of the file's folder in step after the file was created or
    // removed under exactly this native path.
    void NoteCreated(const std::string& native_path);
    void NoteRemoved(const std::string& native_path);

    void ForgetListings();

    // Names asked in this catalogue folder (the backup folder, whose many names are nearly all
    // there exactly as asked) are found without its listing: a name not there exactly is
    // looked for in each of its spellings (SpellingsOf), one lstat each, and the folder is
    // listed only for a name of more than 4096 spellings, once 16,384 spellings were tried
    // while the cache lives, or when the folder will not answer.
    // Every rule above holds as it does through a listing. Lasts until changed; an empty
    // folder ends it.
    void ProbeNamesIn(std::string_view catalogue_folder);

private:
    class Cache;  // this system's folder listings and resolved folders
    std::unique_ptr<Cache> cache_;
};

}  // namespace platform
