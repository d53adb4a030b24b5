// Importing the rows of the older history HISTORIAL2 that the current history lacks.
#include "restore/history_recovery.h"

namespace restore {
namespace {

// The HISTORIAL row for a HISTORIAL2 row: every field but the version number, the time
// carried as a time of day (the empty time stays empty; a value that is no time of day
// becomes the empty time).
catalogue::HistorialRecord Carried(const catalogue::Historial2Record& older) {
    return {older.ARCHIVO, older.DESTINO, older.SIZE, older.DATE,
            platform::PackTime(platform::UnpackTime(older.TIME))};
}

}  // namespace

void RecoverHistory(catalogue::Catalogue& catalogue) {
    catalogue::Historial2& older = catalogue.historial2();
    catalogue::Historial& current = catalogue.historial();
    const catalogue::OpenSet open_set({&older, &current});

    // A table that could not be opened was reported by its manager; nothing is added then.
    if (!older.Set().ok()) return;
    while (!older.Eof()) {
        if (!older.Next().ok()) return;
        const catalogue::HistorialRecord carried = Carried(older.HIS2);
        current.HIS = carried;
        // Any lookup error counts as a missing version, so the add is attempted.
        if (current.Get(catalogue::Historial::INDARCHIVO).ok()) continue;
        current.HIS = carried;
        current.Add();
    }
}

}  // namespace restore
