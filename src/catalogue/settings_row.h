// The settings row of config, which holds the version limit CON:TOPE: the first row in stored
// order, added with the default limit when the table has none.
#pragma once

#include "catalogue/tables.h"

namespace catalogue {

// Reads the first settings row into config's buffer, or adds one with kDefaultLimit (a plain
// Add, without the field check) when there is none, and returns its limit. A failure is
// neither tested nor shown: a row that cannot be read leaves the default rather than a limit
// nobody chose. config must be open.
int ReadOrAddSettingsRow(Config& config);

}  // namespace catalogue
