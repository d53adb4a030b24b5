/*
 * Copies stored versions out, either into a scratch folder that lives as long as its ScratchFolder
 * object or onto a native path the caller chooses. Two path forms meet here: catalogue paths, such
 * as a history row's destino, and native UTF-8 paths; NativeVersionPath turns the first into the
 * second. ExamineSaveTarget only classifies a target and SaveVersionAs does the writing, so a
 * caller that must spare the backup folder or a watched file has to act on the classification
 * before saving.
 */
#include "restore/version_files.h"

#include <filesystem>
#include <system_error>

#include "backup/version_name.h"
#include "platform/native_file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/utf8_path.h"

namespace restore {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kBackslashSeparates = false;  // a native path is a catalogue path as it is
#else
// The catalogue's paths take "\" for a separator, so a POSIX name holding one cannot be named.
constexpr bool kBackslashSeparates = true;
#endif

// Constantly false on Windows; elsewhere "/home/a\b" is refused, because as a catalogue path it
// would mean b inside a.
bool Unnameable(const std::string& native_target) {
    return kBackslashSeparates && native_target.find('\\') != std::string::npos;
}

// The backup folder as this system names it, absolute.
fs::path BackupFolder(const std::string& working_folder) {
    const fs::path folder =
        platform::PathOfUtf8(NativeVersionPath(working_folder, backup::kBackupFolder));
    return folder.has_filename() ? folder : folder.parent_path();  // without its last "\"
}

// Whether two native folders are one: the same folder by identity (links, letter case), or,
// where the system cannot tell, by their full spellings.
bool SameFolder(const fs::path& a, const fs::path& b) {
    // Fails when either folder does not exist, which leads to the comparison by spelling;
    // weakly_canonical accepts paths whose last parts are missing.
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    const fs::path full_a = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path full_b = fs::weakly_canonical(b, error);
    if (error) return false;
    return platform::NativeFolderKey(platform::Utf8Of(full_a.lexically_normal())) ==
           platform::NativeFolderKey(platform::Utf8Of(full_b.lexically_normal()));
}

// Lets everything below `folder` be removed: Windows removes no read-only file.
void MakeWritable(const fs::path& folder) {
    std::error_code error;
    // A permission change that fails does not end the walk: increment resets `error`, so only a
    // failure of the iteration itself stops it.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
    }
}

}  // namespace

// Cuts the folder first, then the field's blank padding, since the version name is parsed from the
// bare name. A name that does not parse is returned as it is: ".\backups\NOTES.TXT  " then gives
// "NOTES.TXT".
std::string SaveNameOf(std::string_view destino) {
    std::string_view name = destino;
    if (const std::size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    name = platform::TrimTrailingBlanks(name);
    const std::optional<backup::VersionStamp> stamp = backup::ParseVersionName(name);
    return stamp ? stamp->base_name : std::string(name);
}

// The join resolves a relative path against the working folder: "/w" and "./backups/x" give
// "/w/backups/x". An absolute path replaces the working folder altogether.
std::string NativeVersionPath(const std::string& working_folder, std::string_view destino) {
    const fs::path resolved = platform::PathOfUtf8(platform::PathResolver().Resolve(destino));
    return platform::Utf8Of((platform::PathOfUtf8(working_folder) / resolved).lexically_normal());
}

ScratchFolder::ScratchFolder() = default;

ScratchFolder::~ScratchFolder() {
    // Empty means that CopyOut never made a folder, so there is nothing to remove.
    if (path_.empty()) return;
    // Only the path's own allocation can throw here; a folder left then is a leftover in the
    // system's temporary folder, never a loss.
    try {
        const fs::path folder = platform::PathOfUtf8(path_);
        MakeWritable(folder);
        std::error_code error;
        fs::remove_all(folder, error);
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
}

platform::Result<std::string> ScratchFolder::CopyOut(const std::string& native_source,
                                                     std::string_view name) {
    std::error_code error;
    if (path_.empty()) {
        const fs::path folder = fs::temp_directory_path(error) / platform::TemporaryName();
        // create_directory also returns false for a folder that already exists, so a folder made
        // by someone else is never adopted and later deleted by the destructor.
        if (error || !fs::create_directory(folder, error)) {
            return platform::Status::IoError("cannot make a scratch folder: " + error.message(),
                                             platform::Utf8Of(folder));
        }
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
        // Set only once the folder exists: after a failure path_ stays empty and the next call
        // tries again.
        path_ = platform::Utf8Of(folder);
    }
    // Each call takes a fresh number, even after a failed copy, so two versions both named A.TXT
    // keep that name side by side.
    const fs::path subfolder = platform::PathOfUtf8(path_) / std::to_string(++copies_);
    const fs::path target = subfolder / platform::PathOfUtf8(name);
    const fs::path source = platform::PathOfUtf8(native_source);
    fs::create_directory(subfolder, error);
    if (!error) fs::copy_file(source, target, error);
    // copy_file does not promise to carry the modification time over, so it is set separately.
    if (!error) fs::last_write_time(target, fs::last_write_time(source, error), error);
    if (!error) {
        // Read-only, because changes to this copy would vanish with the scratch folder.
        // MakeWritable lifts this again before the removal.
        fs::permissions(target,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
    }
    if (error) {
        return platform::Status::IoError("cannot copy " + native_source + ": " + error.message(),
                                         platform::Utf8Of(target));
    }
    return platform::Utf8Of(target);
}

SaveTarget ExamineSaveTarget(catalogue::Catalogue& catalogue, platform::FileSystem& files,
                             const std::string& working_folder, const std::string& native_target) {
    if (Unnameable(native_target)) return SaveTarget::kNotAFile;
    const fs::path target = platform::PathOfUtf8(native_target);
    // Tested before the target is looked up, so even a name not yet present in the backup folder
    // is reported as kInBackupFolder.
    if (SameFolder(target.parent_path(), BackupFolder(working_folder)))
        return SaveTarget::kInBackupFolder;
    files.BeginOperation();
    const platform::PathInfo info = files.Examine(native_target);
    if (!info.exists) return SaveTarget::kNew;
    if (!info.entry) return SaveTarget::kNotAFile;
    catalogue::Archivos& archivos = catalogue.archivos();
    // The lookup overwrites the ARC record, so a caller cannot count on the row it held before.
    // Any lookup error counts as not watched.
    archivos.Clear();
    archivos.ARC.ARCHIVO = native_target;
    return archivos.Get(catalogue::Archivos::INDICE).ok() ? SaveTarget::kWatched
                                                          : SaveTarget::kExisting;
}

platform::Status SaveVersionAs(platform::FileSystem& files, std::string_view destino,
                               const std::string& native_target) {
    // Checked here too, so the rule holds even when ExamineSaveTarget was not called first.
    if (Unnameable(native_target)) {
        return platform::Status::InvalidArgument("a name holding \"\\\" cannot be saved",
                                                 native_target);
    }
    files.BeginOperation();
    return files.Copy(destino, native_target);
}

}  // namespace restore
