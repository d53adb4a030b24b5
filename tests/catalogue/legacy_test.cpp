// Catalogue files left by earlier installations as TopSpeed files: the older history read
// where it lies, the other tables migrated with the original kept, and files that cannot be
// read left untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/tables.h"
#include "support/catalogue_fixture.h"
#include "support/first_layout_catalogue.h"
#include "support/legacy_catalogue.h"
#ifndef _WIN32
#include "support/small_file_system.h"
#endif

namespace catalogue {
namespace {

using catalogue::tps::FieldType;
using testing_support::CatalogueFixture;
using testing_support::TpsTableSpec;

using testing_support::PutText;
using testing_support::PutU32;

// ARCHIVOS.TPS as earlier installations wrote it.
TpsTableSpec LegacyArchivos() {
    // The four fields lie end to end, 1000 + 4 + 4 + 4 bytes, which gives the 1012-byte record
    // that ArchivosImage fills. A change to an offset here needs the same change there.
    TpsTableSpec spec;
    spec.fields = {{"ARC:ARCHIVO", FieldType::kCString, 0, 1000},
                   {"ARC:SIZE", FieldType::kULong, 1000, 4},
                   {"ARC:DATE", FieldType::kLong, 1004, 4},
                   {"ARC:TIME", FieldType::kTime, 1008, 4}};
    // The flags matter to the rows a migration may meet: two rows may share a path, letter case
    // does not count, and a row with an empty path stays out of the key.
    spec.keys = {
        {"ARC:INDICE",
         catalogue::tps::kKeyDuplicates | catalogue::tps::kKeyNoCase | catalogue::tps::kKeyOptional,
         {{"ARC:ARCHIVO"}}}};
    return spec;
}

// Builds one raw record for LegacyArchivos. The string starts as 1012 zero bytes, so a path
// shorter than its 1000-byte field is followed by zeros, which end the C string. The path must
// already be in code page 1252, since its bytes go in as given.
std::string ArchivosImage(const std::string& cp1252_path, std::uint32_t size, std::uint32_t date,
                          std::uint32_t time) {
    std::string image(1012, '\0');
    PutText(image, 0, cp1252_path);
    PutU32(image, 1000, size);
    PutU32(image, 1004, date);
    PutU32(image, 1008, time);
    return image;
}

// One byte for each part, hours highest: 0x09 is 9, 0x1E is 30, 0x0F is 15, and the last byte
// holds the hundredths.
constexpr std::uint32_t kNineThirty = 0x091E0F00;  // 09:30:15.00 as stored

TEST(LegacyCatalogue, AnArchivosFileIsMigratedAndTheOriginalKept) {
    CatalogueFixture fixture;
    TpsTableSpec spec = LegacyArchivos();
    // The byte D1 is Ñ in code page 1252, and the escape ends at the O because O is no hexadecimal
    // digit. The size of 4,000,000,000 is above the largest signed 32-bit value, 2,147,483,647, so
    // a signed read on the way would show. The zero date and time must come through as zeros.
    spec.rows = {ArchivosImage("C:\\PROY\\A\xD1O.APP", 1234, 77986, kNineThirty),
                 ArchivosImage("C:\\PROY\\VENTAS.DCT", 4'000'000'000u, 0, 0),
                 ArchivosImage("C:\\B.APP", 7, 77990, 0x17000000)};
    testing_support::WriteTpsFile("backups/ARCHIVOS.TPS", spec);
    // Taken before OpenTable, which puts another file under this name.
    const std::string original = fixture.folder.ReadFile("backups/ARCHIVOS.TPS");

    Archivos& archivos = fixture.catalogue.archivos();
    archivos.OpenTable();
    ASSERT_EQ(archivos.Records(), 3);
    EXPECT_TRUE(fixture.sink.shown.empty());
    // After the migration the old bytes are under the added suffix and the plain name holds an
    // SQLite database. A search with rfind from position 0 can match at the start alone, so it
    // tests for a prefix.
    EXPECT_EQ(fixture.folder.ReadFile("backups/ARCHIVOS.TPS.topspeed"), original);
    EXPECT_EQ(fixture.folder.ReadFile("backups/ARCHIVOS.TPS").rfind("SQLite format 3", 0), 0u);
    EXPECT_EQ(fixture.folder.Tree().find(".tmp"), std::string::npos);

    struct Expected {
        const char* archivo;
        std::uint32_t size;
        DayNumber date;
        StoredTime time;
    } const expected[] = {{"C:\\PROY\\AÑO.APP", 1234, 77986, kNineThirty},
                          {"C:\\PROY\\VENTAS.DCT", 4'000'000'000u, 0, 0},
                          {"C:\\B.APP", 7, 77990, 0x17000000}};
    // Set without a key scans in stored order, so the rows are expected in the order they had in
    // the old file.
    archivos.Set();
    for (const Expected& row : expected) {
        SCOPED_TRACE(row.archivo);
        // Asserted rather than expected, so that a missing row stops the test before the fields of
        // a stale buffer are compared.
        ASSERT_FALSE(archivos.Eof());
        ASSERT_TRUE(archivos.Next().ok());
        EXPECT_EQ(archivos.ARC.ARCHIVO.str(), row.archivo);
        EXPECT_EQ(archivos.ARC.SIZE, row.size);
        EXPECT_EQ(archivos.ARC.DATE, row.date);
        EXPECT_EQ(archivos.ARC.TIME, row.time);
    }
    EXPECT_TRUE(archivos.Eof());
    archivos.Clear();
    // The lower-case ñ has to find the migrated Ñ, which shows that the new store's key folds
    // letters beyond ASCII too.
    archivos.ARC.ARCHIVO = "c:\\proy\\año.app";
    EXPECT_TRUE(archivos.Get(Archivos::INDICE).ok());

    // The migrated store is an ordinary one from now on.
    archivos.ARC.ARCHIVO = "C:\\NUEVO.APP";
    EXPECT_TRUE(archivos.Add().ok());
    archivos.CloseTable();
    archivos.OpenTable();
    // Three migrated rows and the added one. A second migration at this opening would bring back
    // the three old rows or replace the kept original.
    EXPECT_EQ(archivos.Records(), 4);
    EXPECT_EQ(fixture.folder.ReadFile("backups/ARCHIVOS.TPS.topspeed"), original);
    EXPECT_TRUE(fixture.sink.shown.empty());
}

TEST(LegacyCatalogue, AHistoryFileIsMigratedWithTheKeyOfItsVersions) {
    CatalogueFixture fixture;
    TpsTableSpec spec;
    using catalogue::tps::FieldType;
    // Two paths of 1000 bytes and three numbers of 4 make the 2012 bytes of each row below.
    spec.fields = {{"HIS:ARCHIVO", FieldType::kCString, 0, 1000},
                   {"HIS:DESTINO", FieldType::kCString, 1000, 1000},
                   {"HIS:SIZE", FieldType::kULong, 2000, 4},
                   {"HIS:DATE", FieldType::kLong, 2004, 4},
                   {"HIS:TIME", FieldType::kTime, 2008, 4}};
    spec.keys = {{"HIS:INDARCHIVO",
                  catalogue::tps::kKeyDuplicates | catalogue::tps::kKeyNoCase,
                  {{"HIS:ARCHIVO"}, {"HIS:DATE"}, {"HIS:TIME"}}}};
    // The same backup folder written in two ways, with other case and other slashes, and then a
    // folder elsewhere. The rows differ in nothing but this field.
    for (const char* destino :
         {".\\BACKUPS\\140705-0930-VENTAS.APP", "./backups/140705-0931-ventas.app",
          "C:\\OTRO\\140705-0932-VENTAS.APP"}) {
        std::string row(2012, '\0');
        PutText(row, 0, "C:\\PROY\\VENTAS.APP");
        PutText(row, 1000, destino);
        PutU32(row, 2000, 5);
        PutU32(row, 2004, 77986);
        PutU32(row, 2008, kNineThirty);
        spec.rows.push_back(row);
    }
    testing_support::WriteTpsFile("backups/HISTORIAL_NUEVO.TPS", spec);

    Historial& historial = fixture.catalogue.historial();
    historial.OpenTable();
    ASSERT_EQ(historial.Records(), 3);
    EXPECT_TRUE(fixture.sink.shown.empty());
    historial.CloseTable();
    // The values come joined by a bar. The first two keys are the bare file names in upper case;
    // the bar at the end is followed by an empty third key, because that version lies outside the
    // backups folder.
    EXPECT_EQ(testing_support::QueryFile("backups/HISTORIAL_NUEVO.TPS",
                                         "SELECT DESTINO_KEY FROM HISTORIAL ORDER BY rowid", true),
              "140705-0930-VENTAS.APP|140705-0931-VENTAS.APP|");
    EXPECT_EQ(testing_support::QueryFile("backups/HISTORIAL_NUEVO.TPS", "PRAGMA user_version"),
              "2");
}

TEST(LegacyCatalogue, AConfigFileKeepsItsLimit) {
    CatalogueFixture fixture;
    TpsTableSpec spec;
    spec.fields = {{"CON:TOPE", FieldType::kByte, 0, 1}};
    // A limit of 7 differs from the default of 20, so reading 7 back shows that the value came
    // from the old file.
    spec.rows = {std::string(1, '\x07')};
    testing_support::WriteTpsFile("backups/config.tps", spec);
    Config& config = fixture.catalogue.config();
    config.OpenTable();
    config.Set();
    ASSERT_TRUE(config.Next().ok());
    EXPECT_EQ(config.CON.TOPE, 7);
    EXPECT_TRUE(fixture.folder.Exists("backups/config.tps.topspeed"));
}

TEST(LegacyCatalogue, TheOlderHistoryIsReadWhereItLies) {
    CatalogueFixture fixture;
    TpsTableSpec spec = testing_support::LegacyHistorial2Table();
    // The record is one byte longer than that of the newer history: the version number sits at
    // offset 2012, after the time.
    std::string row(2013, '\0');
    PutText(row, 0, "C:\\PROY\\VENTAS.APP");
    PutText(row, 1000, ".\\BACKUPS\\140705-0930-VENTAS.APP");
    PutU32(row, 2000, 555);
    // This table packs its date as year, month and day instead of a day number. 5 July 2014 must
    // therefore be converted on reading, and comes out as 77986 below.
    PutU32(row, 2004, 2014u << 16 | 7u << 8 | 5u);  // DATE: day, month, year
    PutU32(row, 2008, kNineThirty);
    row[2012] = 3;
    // Copied while the date is still set, so the second row differs from the first in its date and
    // version alone.
    std::string empty_date = row;
    PutU32(empty_date, 2004, 0);
    empty_date[2012] = 4;
    spec.rows = {row, empty_date};
    testing_support::WriteTpsFile("backups/HISTORIAL.TPS", spec);
    const std::string original = fixture.folder.ReadFile("backups/HISTORIAL.TPS");

    Historial2& historial2 = fixture.catalogue.historial2();
    historial2.OpenTable();
    ASSERT_EQ(historial2.Records(), 2);
    historial2.Set();
    ASSERT_TRUE(historial2.Next().ok());
    EXPECT_EQ(historial2.HIS2.ARCHIVO.str(), "C:\\PROY\\VENTAS.APP");
    EXPECT_EQ(historial2.HIS2.DESTINO.str(), ".\\BACKUPS\\140705-0930-VENTAS.APP");
    EXPECT_EQ(historial2.HIS2.SIZE, 555u);
    EXPECT_EQ(historial2.HIS2.DATE, 77986);
    EXPECT_EQ(historial2.HIS2.TIME, kNineThirty);
    EXPECT_EQ(historial2.HIS2.VERSION, 3);
    ASSERT_TRUE(historial2.Next().ok());
    // An empty packed date stays 0 and is not converted as if it were a day of year 0.
    EXPECT_EQ(historial2.HIS2.DATE, 0);

    // Nothing writes the older history: a write fails instead of vanishing with the copy.
    EXPECT_FALSE(historial2.Add().ok());
    EXPECT_TRUE(fixture.sink.shown.empty());
    historial2.CloseTable();
    EXPECT_EQ(fixture.folder.ReadFile("backups/HISTORIAL.TPS"), original);
    EXPECT_FALSE(fixture.folder.Exists("backups/HISTORIAL.TPS.topspeed"));
}

TEST(LegacyCatalogue, AFileThatCannotBeReadStaysUntouched) {
    const std::filesystem::path fixtures = ARCAVEX_TPS_FIXTURES;
    struct Case {
        const char* name;
        std::filesystem::path source;
        const char* table_file;
    } const cases[] = {
        {"another program's TopSpeed file", fixtures / "tps/CUSTOMER.TPS", "ARCHIVOS.TPS"},
        {"an encrypted file", fixtures / "tps/encrypted-a.tps", "config.tps"},
        {"an older history without our fields", fixtures / "tps/table.tps", "HISTORIAL.TPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so the messages shown and the files listed below belong to
        // that case alone.
        CatalogueFixture fixture;
        const std::string target = std::string("backups/") + c.table_file;
        std::filesystem::copy_file(c.source, target);
        // The copy can take over a read-only mode from its source. With write permission added,
        // the refusal must come from the contents.
        std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        const std::string original = fixture.folder.ReadFile(target);
        for (TableManager* table : std::initializer_list<TableManager*>{
                 &fixture.catalogue.archivos(), &fixture.catalogue.config(),
                 &fixture.catalogue.historial2()}) {
            // Opens the one manager whose file is under test. If none matched, no message would be
            // shown and the check of the titles would fail.
            if (std::string(table->def().file).ends_with(c.table_file)) {
                table->OpenTable();
                table->MarkInUse();
            }
        }
        // Opening the table and marking it in use show one message between them, not one each.
        ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"Invalid File"});
        EXPECT_NE(fixture.sink.shown[0].text.find("has an invalid File structure."),
                  std::string::npos);
        EXPECT_EQ(fixture.folder.ReadFile(target), original);
        // The listing must hold this single file at its old size, which rules out a temporary file
        // or a renamed original left behind.
        EXPECT_EQ(fixture.folder.Tree(), target + " (" + std::to_string(original.size()) + ")\n");
    }
}

#ifndef _WIN32  // a small file system of the test's own (a tmpfs mount)
TEST(LegacyCatalogue, AFullDiskDuringTheMigrationIsAFileAccessErrorAndTheOriginalStays) {
    CatalogueFixture fixture(false);
    const std::filesystem::path backups = fixture.folder.path() / "backups";
    testing_support::SmallFileSystem small(backups, "96k");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs of 96 KiB here (" << small.error()
                     << "): mounting needs root with CAP_SYS_ADMIN";
    }
    // Rows whose long paths fill the new store twice over (the path and its key): more than
    // the disk has left once the original is on it.
    TpsTableSpec spec = LegacyArchivos();
    for (std::size_t i = 0; i < 24; ++i) {
        // Each letter is 7 places on from the one before, modulo 26, so no letter follows itself:
        // row 0 starts with length 5, giving 35 % 26 = 9, a J, and then 42 % 26 = 16, a Q. The
        // path stops at 990 characters, within its field of 1000.
        std::string path = "C:\\" + std::to_string(i) + "\\";
        while (path.size() < 990) path += static_cast<char>('A' + (path.size() * 7 + i) % 26);
        spec.rows.push_back(ArchivosImage(path, 1, 77986, kNineThirty));
    }
    testing_support::WriteTpsFile("backups/ARCHIVOS.TPS", spec);
    const std::string original = fixture.folder.ReadFile("backups/ARCHIVOS.TPS");
    // Makes sure the old file itself fits on the 96 KiB disk, so that the space runs out in the
    // migration and not while the test writes its input.
    ASSERT_LT(original.size(), std::size_t{64} * 1024);

    Archivos& archivos = fixture.catalogue.archivos();
    archivos.OpenTable();
    archivos.MarkInUse();

    // A failure to write the new store has its own title, apart from the "Invalid File" of an old
    // file that cannot be read.
    ASSERT_EQ(fixture.sink.Titles(), std::vector<std::string>{"File Access Error"});
    const std::string& text = fixture.sink.shown[0].text;
    EXPECT_EQ(text.rfind("File Archivos could not be opened.  Error: ", 0), 0u) << text;
    EXPECT_NE(text.find("could not be migrated"), std::string::npos) << text;
    EXPECT_NE(text.find("full"), std::string::npos) << text;
    EXPECT_EQ(fixture.folder.ReadFile("backups/ARCHIVOS.TPS"), original);
    // The partly written store must be gone as well, leaving the original alone in the folder.
    EXPECT_EQ(fixture.folder.Tree(),
              "backups/ARCHIVOS.TPS (" + std::to_string(original.size()) + ")\n");
}
#endif

}  // namespace
}  // namespace catalogue
