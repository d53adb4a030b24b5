// "Recuperar Historial" over an older history left by an earlier installation as a real
// TopSpeed file: its rows come into HISTORIAL, and the file itself is never changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "restore/history_recovery.h"
#include "support/legacy_catalogue.h"
#include "support/working_catalogue.h"

namespace restore {
namespace {

using testing_support::HistoryRow;
using testing_support::WorkingCatalogue;

// One row as the bytes of the old file need it: the date in its three parts, the time already
// packed, and the texts in their single-byte code page. Nothing here has been through the
// program's own conversions, so the import has to do them.
struct OldVersion {
    std::string archivo;  // Windows code page 1252, as the old driver stored it
    std::string destino;
    std::uint32_t size;
    int year, month, day;
    std::uint32_t time;  // stored bytes hundredths, seconds, minutes, hours
    std::uint8_t version;
};

std::string Image(const OldVersion& version) {
    using testing_support::PutU32;
    // The record has a fixed length: two texts of 1000 bytes, three values of 4 bytes and one byte
    // for the version, 2013 together. Each offset below is the sum of the sizes before it.
    std::string image(2013, '\0');
    testing_support::PutText(image, 0, version.archivo);
    testing_support::PutText(image, 1000, version.destino);
    PutU32(image, 2000, version.size);
    // The year takes the upper 16 bits, then the month and the day take one byte each. 5 July 2014
    // becomes 0x07DE0705, which is not the day number the history works with.
    PutU32(image, 2004,
           static_cast<std::uint32_t>(version.year) << 16 |
               static_cast<std::uint32_t>(version.month) << 8 |
               static_cast<std::uint32_t>(version.day));
    PutU32(image, 2008, version.time);
    image[2012] = static_cast<char>(version.version);
    return image;
}

// The path is relative to the working folder, so the WorkingCatalogue has to exist before this is
// called. The table description comes from the support code, and just the record images are added
// here.
void WriteOlderHistory(const std::vector<OldVersion>& versions) {
    testing_support::TpsTableSpec spec = testing_support::LegacyHistorial2Table();
    for (const OldVersion& version : versions) spec.rows.push_back(Image(version));
    testing_support::WriteTpsFile("backups/HISTORIAL.TPS", spec);
}

TEST(LegacyHistory, RecoveryImportsTheRowsOfARealOlderHistoryFile) {
    WorkingCatalogue fixture;
    // Nine hours, 0x1E = 30 minutes, 0x0F = 15 seconds and no hundredths.
    constexpr std::uint32_t kNineThirty = 0x091E0F00;
    constexpr std::uint32_t kInvalid = 0x18000000;  // hours 24
    // Four rows give three versions. The third repeats the path, day and time of the second under
    // another copy's name and is dropped. The fourth has hour 24 and comes over with the empty
    // time. The byte 0xD1 is the letter Ñ in code page 1252.
    WriteOlderHistory({
        {"C:\\PROY\\A\xD1O.APP", ".\\BACKUPS\\140705-0930-A\xD1O.APP", 10, 2014, 7, 5, kNineThirty,
         1},
        {"C:\\PROY\\VENTAS.APP", ".\\BACKUPS\\091231-2305-VENTAS.APP", 20, 2009, 12, 31, 0x17050000,
         2},
        {"C:\\PROY\\VENTAS.APP", ".\\BACKUPS\\OTRA-COPIA.APP", 99, 2009, 12, 31, 0x17050000, 3},
        {"C:\\PROY\\X.DCT", ".\\BACKUPS\\X.DCT", 30, 2010, 1, 1, kInvalid, 4},
    });
    // Taken before the first recovery, so that the comparison at the end covers both runs.
    const std::string original = fixture.folder().ReadFile("backups/HISTORIAL.TPS");
    catalogue::Historial& historial = fixture.catalogue().historial();
    historial.OpenTable();  // as the main window holds it

    RecoverHistory(fixture.catalogue());
    // The texts are expected in UTF-8, as the rest of the program holds them. The first day number
    // is written out as 77986 for 5 July 2014, so that this row does not rest on
    // DayNumberFromCivil, which the other two rows use.
    const std::vector<HistoryRow> expected = {
        {"C:\\PROY\\AÑO.APP", ".\\BACKUPS\\140705-0930-AÑO.APP", 10, 77986, kNineThirty},
        {"C:\\PROY\\VENTAS.APP", ".\\BACKUPS\\091231-2305-VENTAS.APP", 20,
         platform::DayNumberFromCivil(2009, 12, 31), 0x17050000},
        {"C:\\PROY\\X.DCT", ".\\BACKUPS\\X.DCT", 30, platform::DayNumberFromCivil(2010, 1, 1),
         platform::kEmptyTime},
    };
    EXPECT_EQ(fixture.History(), expected);
    // One use remains, the one taken above for the window. The older table, which nobody held, is
    // back at none.
    EXPECT_EQ(historial.use_count(), 1);
    EXPECT_EQ(fixture.catalogue().historial2().use_count(), 0);

    // A second run must recognise the converted rows as versions already held, including the one
    // with Ñ in its path and the one whose time became empty.
    RecoverHistory(fixture.catalogue());
    EXPECT_EQ(fixture.History(), expected);
    EXPECT_TRUE(fixture.messages().shown.empty());
    EXPECT_EQ(fixture.folder().ReadFile("backups/HISTORIAL.TPS"), original);
}

}  // namespace
}  // namespace restore
