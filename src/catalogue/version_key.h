// The spelling in which two names of one version compare equal, shared by the history's key
// on its versions (HISTORIAL.DESTINO_KEY), the content hashes (HUELLAS.DESTINO_KEY) and the
// backup engine, so that all three fold a HIS:DESTINO alike.
#pragma once

#include <string>
#include <string_view>

namespace catalogue {

// The file `destino` (a HIS:DESTINO) names, without the blanks around it, when it lies directly
// inside the backup folder: ".\BACKUPS\" in any letter case with "\" or "/", then a name that
// has no further separator and is not "." or "..". Empty for any other path.
std::string_view FileInBackupFolder(std::string_view destino);

// That file's name in the backup folder (FileInBackupFolder), upper-cased; empty for a path
// not directly in the backup folder.
std::string FoldedVersion(std::string_view destino);

}  // namespace catalogue
