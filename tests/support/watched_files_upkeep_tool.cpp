// Adds and removes watched files of the catalogue in the current folder, as a window's user
// would, for the tests of passes that run meanwhile: watched_files_upkeep_tool STOP_FILE PATH...
// adds and removes each PATH in turn until STOP_FILE appears. Ends with 0 when every add and
// remove could be made and no message was shown.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "restore/watched_files.h"
#include "support/catalogue_fixture.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string stop_file = argv[1];
    const std::vector<std::string> paths(argv + 2, argv + argc);
    testing_support::RecordingSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    bool all_made = true;
    while (!std::ifstream(stop_file).is_open()) {
        for (const std::string& path : paths) {
            const catalogue::OpenSet tables{&catalogue.archivos()};
            const std::int64_t before = catalogue.archivos().Records();
            restore::AddWatchedFile(catalogue, path);
            restore::RemoveSelectedFile(catalogue, path);
            all_made = all_made && catalogue.archivos().Records() == before;
        }
    }
    return all_made && sink.shown.empty() ? 0 : 1;
}
