// A small program over the library for the crash tests: "Restaurar Todos" in the current
// working folder, with the tables opened as the main window opens them.
#include "catalogue/tables.h"
#include "platform/error_manager.h"
#include "platform/file_system.h"
#include "restore/restore.h"

int main() {
    platform::StandardErrorSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.config(),
                                    &catalogue.historial()};
    const std::unique_ptr<platform::FileSystem> files = platform::NewRealFileSystem();
    restore::RestoreAllFiles(catalogue, *files);
    return 0;
}
