// A second program writing the history of the catalogue in the current folder, for the tests
// of two programs sharing a table: history_writer_tool WHO COUNT adds COUNT rows whose paths
// are WHO followed by a number. Ends with 0 when every row was added.
#include <cstdlib>
#include <string>

#include "catalogue/tables.h"
#include "platform/error_manager.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string who = argv[1];
    const int count = std::atoi(argv[2]);
    platform::StandardErrorSink sink;
    platform::ErrorManager errors(sink, "ABCError.Log");
    catalogue::Catalogue catalogue(errors);
    catalogue::Historial& historial = catalogue.historial();
    historial.OpenTable();
    for (int i = 0; i < count; ++i) {
        historial.Clear();
        historial.HIS.ARCHIVO = who + std::to_string(i);
        if (!historial.Add().ok()) return 1;
    }
    return 0;
}
