// Importing the older history (.\backups\HISTORIAL.TPS, table HISTORIAL2) into the current
// one. Nothing is shown or logged but the table managers' own notices. Single-threaded; no call
// throws.
#pragma once

#include "catalogue/tables.h"

namespace restore {

// Copies into HISTORIAL every row of the older history HISTORIAL2, in stored order, whose
// source path, date and time HIS:INDARCHIVO does not yet hold (letter case of the path
// ignored); of several such rows the first wins. The version number is not carried; the rest
// of the row is. A missing HISTORIAL.TPS is created empty. Opens both tables through their
// managers and closes each once, so a HISTORIAL the window holds open stays open.
void RecoverHistory(catalogue::Catalogue& catalogue);

}  // namespace restore
