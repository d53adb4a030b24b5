/*
 * Fills the three tables from constants alone, so no file is read and the rows come out the same
 * on each run. Every sample file gets a watched row and a version matching it, then the first file
 * gets four older versions, and one config row closes the set: four, eight and one rows in all.
 */
#include "support/sample_catalogue.h"

#include "backup/version_name.h"
#include "support/temp_working_folder.h"

namespace testing_support {
namespace {

struct SampleFile {
    const char* path;
    std::uint32_t size;
    platform::LocalStamp modified;
};

// The row buffer is cleared, filled and then added, in that order; the time goes in packed, as the
// table's row holds it.
void Watch(catalogue::Archivos& archivos, const SampleFile& file) {
    archivos.Clear();
    archivos.ARC = {file.path, file.size, file.modified.date,
                    platform::PackTime(file.modified.time)};
    archivos.Add();
}

// A version of `file` as a pass stores it: named after the file's modification, with its size.
void AddVersion(catalogue::Historial& historial, const SampleFile& file) {
    historial.Clear();
    historial.HIS = {file.path,
                     backup::BuildVersionName(backup::kBackupFolder, file.path, file.modified.date,
                                              file.modified.time),
                     file.size, file.modified.date, platform::PackTime(file.modified.time)};
    historial.Add();
}

}  // namespace

void FillSampleCatalogue(catalogue::Catalogue& catalogue) {
    const catalogue::OpenSet tables{&catalogue.archivos(), &catalogue.config(),
                                    &catalogue.historial()};
    const SampleFile files[] = {
        {"C:\\PROYECTOS\\CLIENTES.APP", 902'144, Local(2014, 6, 30, 17, 45, 0)},
        {"C:\\PROYECTOS\\NOTAS.TXT", 5, Local(2014, 7, 1, 8, 5, 0)},
        {"C:\\PROYECTOS\\VENTAS.APP", 1'234'567, Local(2014, 7, 5, 9, 30, 0)},
        {"C:\\PROYECTOS\\VENTAS.DCT", 48'213, Local(2014, 7, 5, 9, 12, 0)},
    };
    for (const SampleFile& file : files) {
        Watch(catalogue.archivos(), file);
        AddVersion(catalogue.historial(), file);
    }
    // Earlier versions of the first file, which the history list shows for it.
    for (int version = 1; version <= 4; ++version) {
        // Version 1 is 900,512 bytes from 6 June 2014 at 09:05, and version 4 is 902,048 bytes
        // from 24 June at 12:20. All four stay smaller and older than the current file of 30 June,
        // and their differing dates go into their version names.
        AddVersion(catalogue.historial(),
                   {files[0].path, 900'000 + static_cast<std::uint32_t>(version) * 512,
                    Local(2014, 6, version * 6, 8 + version, 5 * version, 0)});
    }
    catalogue.config().CON.TOPE = catalogue::kDefaultLimit;
    catalogue.config().Add();
}

}  // namespace testing_support
