// Adding watched files to ARCHIVOS and removing one from it.
#include "restore/watched_files.h"

#include "platform/text.h"

namespace restore {

void AddChosenFiles(catalogue::Catalogue& catalogue, const std::vector<std::string>& chosen_paths) {
    for (const std::string& path : chosen_paths) AddWatchedFile(catalogue, path);
}

void AddWatchedFile(catalogue::Catalogue& catalogue, std::string_view path) {
    catalogue::Archivos& archivos = catalogue.archivos();
    archivos.Clear();
    archivos.ARC.ARCHIVO = path;
    // Any lookup error counts as "not watched yet", so the add is attempted.
    if (archivos.Get(catalogue::Archivos::INDICE).ok()) return;
    archivos.ARC = catalogue::ArchivosRecord{platform::SourcePath(path), 0, platform::kNoDate,
                                             platform::kEmptyTime};
    archivos.Add();
}

void RemoveSelectedFile(catalogue::Catalogue& catalogue, const std::optional<std::string>& name) {
    if (!name) return;
    catalogue::Archivos& archivos = catalogue.archivos();
    if (!archivos.Set().ok()) return;
    while (!archivos.Eof()) {
        if (!archivos.Next().ok()) return;
        if (platform::EqualIgnoringTrailingBlanks(archivos.ARC.ARCHIVO.view(), *name)) {
            archivos.Delete();
            return;
        }
    }
}

}  // namespace restore
