/*
 * Tests a version's path by fixed positions and folds the name it finds. FoldedVersion leaves the
 * test to FileInBackupFolder.
 */
#include "catalogue/version_key.h"

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"

namespace catalogue {
namespace {

constexpr std::string_view kFolder = "BACKUPS";
constexpr std::size_t kNameAt = 2 + kFolder.size() + 1;  // after ".\BACKUPS\"

}  // namespace

std::string_view FileInBackupFolder(std::string_view destino) {
    const std::string_view path =
        platform::TrimTrailingBlanks(platform::TrimLeadingBlanks(destino));
    // The length test comes first because the others read fixed positions. It also refuses the
    // bare folder, whose 10 characters equal kNameAt.
    if (path.size() <= kNameAt || path[0] != '.' || !platform::IsSeparator(path[1]) ||
        !platform::IsSeparator(path[kNameAt - 1]) ||
        platform::UpperCase(path.substr(2, kFolder.size())) != kFolder) {
        return {};
    }
    const std::string_view name = path.substr(kNameAt);
    if (std::any_of(name.begin(), name.end(), platform::IsSeparator) || name == "." ||
        name == "..") {
        return {};
    }
    return path;
}

std::string FoldedVersion(std::string_view destino) {
    const std::string_view file = FileInBackupFolder(destino);
    if (file.empty()) return {};
    // kNameAt fits because `file` is already trimmed: " ./backups/a.tps " gives "A.TPS".
    return platform::UpperCase(file.substr(kNameAt));
}

}  // namespace catalogue
