// The sample catalogue the README's pictures of the window show: the rows of the files of a
// fixed project folder, C:\PROYECTOS, and their versions, so that every render shows the same
// picture (the window lists rows and needs none of the files to be there).
#pragma once

#include "catalogue/tables.h"

namespace testing_support {

// Adds the sample's rows to the catalogue's ARCHIVOS, HISTORIAL and config.
void FillSampleCatalogue(catalogue::Catalogue& catalogue);

}  // namespace testing_support
