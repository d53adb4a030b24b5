// Importing the older history: which rows come over and with what, how often, from which
// file, and how the tables the recovery opens are shared with the window and closed again.
#include "restore/history_recovery.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/catalogue_fixture.h"
#include "support/first_layout_catalogue.h"
#include "support/working_catalogue.h"

namespace restore {
namespace {

using testing_support::CatalogueFixture;
using testing_support::HistoryRow;
using testing_support::WorkingCatalogue;

// Holds the six stored fields of an older row in the types the table uses. The defaulted equality
// compares them all, version number included, so a whole table can be compared before and after a
// recovery. HistoryRow has no such number, which is why an expected imported row is one value
// shorter.
struct OldRow {
    std::string archivo;
    std::string destino;
    std::uint32_t size;
    platform::DayNumber date;
    platform::StoredTime time;
    std::uint8_t version;
    friend bool operator==(const OldRow&, const OldRow&) = default;
};

// Writes rows into HISTORIAL.TPS as an earlier installation left them, and closes the table.
void WriteOlderHistory(catalogue::Historial2& older, const std::vector<OldRow>& rows) {
    // The table has to be open before the first Add, and it stays open for all rows of the call.
    older.OpenTable();
    for (const OldRow& row : rows) {
        older.Clear();
        older.HIS2.ARCHIVO = row.archivo;
        older.HIS2.DESTINO = row.destino;
        older.HIS2.SIZE = row.size;
        older.HIS2.DATE = row.date;
        older.HIS2.TIME = row.time;
        older.HIS2.VERSION = row.version;
        // ASSERT needs a function returning void, which this is. A failure leaves this helper and
        // not the calling test, so the error text is streamed here, where the failing Add is
        // known.
        ASSERT_TRUE(older.Add().ok()) << older.ErrorText();
    }
    // Closing gives back the use taken above. ClosesExactlyWhatItOpened counts on it when it
    // expects a use count of 0, and the damage test reads and rewrites the raw file straight after
    // this call.
    older.CloseTable();
}

// Walks the older table from its start without naming a key and closes it again. Callers compare
// the result with the rows in the order in which they were written, so a changed order shows up as
// well as a changed value.
std::vector<OldRow> OlderHistoryRows(catalogue::Historial2& older) {
    std::vector<OldRow> rows;
    older.OpenTable();
    older.Clear();
    older.Set();
    // The loop ends at the end of the table or at the first Next that fails. An unreadable row
    // therefore gives a shorter list and no error here, and the caller's comparison has to notice
    // it.
    while (!older.Eof() && older.Next().ok()) {
        rows.push_back({older.HIS2.ARCHIVO.str(), older.HIS2.DESTINO.str(), older.HIS2.SIZE,
                        older.HIS2.DATE, older.HIS2.TIME, older.HIS2.VERSION});
    }
    older.CloseTable();
    return rows;
}

const std::string kPath = "C:\\PROY\\VENTAS.APP";
const platform::DayNumber kDay = platform::DayNumberFromCivil(2014, 7, 5);
// Day numbers count single days, so adding 1 to 5 July 2014 gives 6 July with no calendar
// arithmetic.
const platform::DayNumber kNextDay = kDay + 1;
const platform::StoredTime kMorning = platform::PackTime(platform::ClockTimeFrom(9, 30, 47, 0));
const platform::StoredTime kNoon = platform::PackTime(platform::ClockTimeFrom(12, 0, 5, 0));
// Hour 25: four bytes that are no time of day.
const platform::StoredTime kNoTimeOfDay = 25u << 24;

// A version is identified by its source path without regard to letter case, its day and its time.
// The copy's name, the size and the older row's number take no part in the match, and the cases
// change them one after another to show it.
TEST(HistoryRecoveryTest, CopiesTheVersionsTheHistoryLacksOnceAndOnlyOnce) {
    const HistoryRow held{kPath, ".\\BACKUPS\\140705-0930-VENTAS.APP", 10, kDay, kMorning};
    // Each case gives the history before the run, the older rows, and the history expected after
    // it. In the first case the older row ends in number 4 and the expected row stops at the time,
    // as the number is not carried over.
    struct Case {
        const char* name;
        std::vector<HistoryRow> history;
        std::vector<OldRow> older;
        std::vector<HistoryRow> history_after;
    } const cases[] = {
        {"a version the history lacks comes over with everything but its number, whether or "
         "not its copy still exists",
         {},
         {{kPath, ".\\BACKUPS\\GONE.APP", 10, kDay, kMorning, 4}},
         {{kPath, ".\\BACKUPS\\GONE.APP", 10, kDay, kMorning}}},
        {"of two rows of one version the first in stored order wins, not the lower number",
         {},
         {{kPath, ".\\BACKUPS\\FIRST.APP", 20, kDay, kMorning, 7},
          {kPath, ".\\BACKUPS\\SECOND.APP", 30, kDay, kMorning, 3}},
         {{kPath, ".\\BACKUPS\\FIRST.APP", 20, kDay, kMorning}}},
        {"a path differing only in letter case is the version already held",
         {held},
         {{"c:\\proy\\Ventas.app", ".\\BACKUPS\\OTHER.APP", 30, kDay, kMorning, 1}},
         {held}},
        {"a row naming another stored copy of a held version is not added",
         {held},
         {{kPath, ".\\BACKUPS\\ANOTHER.APP", 99, kDay, kMorning, 1}},
         {held}},
        {"the same path at another time or on another day is another version",
         {held},
         {{kPath, ".\\BACKUPS\\NOON.APP", 11, kDay, kNoon, 1},
          {kPath, ".\\BACKUPS\\NEXTDAY.APP", 12, kNextDay, kMorning, 2}},
         {held,
          {kPath, ".\\BACKUPS\\NOON.APP", 11, kDay, kNoon},
          {kPath, ".\\BACKUPS\\NEXTDAY.APP", 12, kNextDay, kMorning}}},
        {"an empty time stays empty",
         {held},
         {{kPath, ".\\BACKUPS\\MIDNIGHT.APP", 5, kDay, platform::kEmptyTime, 1}},
         {held, {kPath, ".\\BACKUPS\\MIDNIGHT.APP", 5, kDay, platform::kEmptyTime}}},
        {"a time that is no time of day arrives as the empty time",
         {},
         {{kPath, ".\\BACKUPS\\BAD.APP", 5, kDay, kNoTimeOfDay, 1}},
         {{kPath, ".\\BACKUPS\\BAD.APP", 5, kDay, platform::kEmptyTime}}},
        {"an empty older history adds nothing", {held}, {}, {held}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own working folder and tables. Rows left from an earlier case would
        // count as versions already held, since nearly all cases use the same path, day and time.
        WorkingCatalogue upkeep{{.window_open = true}};
        for (const HistoryRow& row : c.history) upkeep.AddHistoryRow(row);
        WriteOlderHistory(upkeep.catalogue().historial2(), c.older);

        RecoverHistory(upkeep.catalogue());
        EXPECT_EQ(upkeep.History(), c.history_after);

        // The second run meets the same older rows, and now finds each version in the history. The
        // case with hour 25 depends on comparing the converted time: the history holds the empty
        // time, so a comparison with the raw value would find no match and add the row again.
        RecoverHistory(upkeep.catalogue());
        EXPECT_EQ(upkeep.History(), c.history_after) << "after a second run";
        // The older table is a source and is not changed. Both rows of the duplicate case are
        // still there, numbers 7 and 3 in that order, although one of them was imported.
        EXPECT_EQ(OlderHistoryRows(upkeep.catalogue().historial2()), c.older);
        EXPECT_TRUE(upkeep.messages().shown.empty());
    }
}

// An imported row has to be reachable through the key made from its copy's name. The first older
// row is spelled with leading blanks and mixed letter case, while the lookup uses neither, so it
// succeeds only if the import fills the key in its normal form.
TEST(HistoryRecoveryTest, ImportedRowsAreFoundByTheirVersion) {
    WorkingCatalogue upkeep{{.window_open = true}};
    WriteOlderHistory(upkeep.catalogue().historial2(),
                      {{kPath, "  .\\Backups\\140705-0930-Ventas.App", 10, kDay, kMorning, 1},
                       {kPath, "C:\\OTRO\\140705-1200-VENTAS.APP", 11, kDay, kNoon, 2}});

    RecoverHistory(upkeep.catalogue());

    // Reads the key column straight from the file in the order of insertion. The first row's key
    // is the bare name in upper case, without blanks or folder. The second row's copy lies outside
    // the backup folder, and it contributes no text after the separator.
    EXPECT_EQ(testing_support::QueryFile(upkeep.folder().path() / "backups/HISTORIAL_NUEVO.TPS",
                                         "SELECT DESTINO_KEY FROM HISTORIAL ORDER BY rowid", true),
              "140705-0930-VENTAS.APP|");
    catalogue::Historial& historial = upkeep.historial();
    // The record is cleared before the lookup, so that DESTINO is the one value set in it and
    // nothing left from an earlier row takes part.
    historial.Clear();
    historial.HIS.DESTINO = ".\\BACKUPS\\140705-0930-VENTAS.APP";
    ASSERT_TRUE(historial.Get(catalogue::Historial::INDDESTINO).ok()) << historial.ErrorText();
    // The size tells which row was found: 10 belongs to the first older row and 11 to the second.
    EXPECT_EQ(historial.HIS.SIZE, 10u);
}

TEST(HistoryRecoveryTest, EndsAtARowOfTheOlderHistoryThatCannotBeRead) {
    WorkingCatalogue upkeep{{.window_open = true}};
    // Enough rows, with long names, to fill many pages of the file.
    std::vector<OldRow> older;
    // Each row gets its own minute, because rows of one path, day and time would be a single
    // version and be dropped. Row 0 is at 1:00, row 100 at 2:40 and row 199 at 4:19, so index i of
    // the import can be compared with index i of this list.
    for (std::uint32_t i = 0; i < 200; ++i) {
        char marker[16];
        // Three digits keep the markers the same length, so that a search for ROW100 cannot match
        // part of another row's marker.
        std::snprintf(marker, sizeof marker, "ROW%03u", i);
        older.push_back({kPath, ".\\BACKUPS\\" + std::string(400, 'X') + marker, i, kDay,
                         platform::PackTime(platform::ClockTimeFrom(
                             1 + static_cast<int>(i) / 60, static_cast<int>(i) % 60, 0, 0)),
                         static_cast<std::uint8_t>(i)});
    }
    WriteOlderHistory(upkeep.catalogue().historial2(), older);
    // The page holding row 100 is damaged: its kind byte is no kind of page.
    std::string file = upkeep.folder().ReadFile("backups/HISTORIAL.TPS");
    const std::size_t marker = file.find("ROW100");
    ASSERT_NE(marker, std::string::npos);
    // The page size: two bytes at 16, big-endian.
    const std::size_t page_size = std::size_t{static_cast<std::uint8_t>(file[16])} << 8 |
                                  std::size_t{static_cast<std::uint8_t>(file[17])};
    // Integer division and multiplication round the offset down to the start of its page. With
    // pages of 4096 bytes, an offset of 10000 gives 10000 / 4096 = 2 and then 8192, the page's
    // first byte.
    file[marker / page_size * page_size] = '\x7F';
    upkeep.folder().WriteFile("backups/HISTORIAL.TPS", file);

    RecoverHistory(upkeep.catalogue());

    // What came over is the rows before the damage, in order; nothing from it on.
    const std::vector<HistoryRow> imported = upkeep.History();
    // The exact number is not fixed, since rows sharing a page with row 100 are lost with it and
    // the page borders depend on the file. ASSERT stops the test here, before the loop indexes the
    // older rows.
    ASSERT_LT(imported.size(), 100u);
    for (std::size_t i = 0; i < imported.size(); ++i) {
        EXPECT_EQ(imported[i].destino, older[i].destino) << "row " << i;
    }
    // The damaged file must stay byte for byte as it was: the recovery neither repairs it nor
    // replaces it with a new one.
    EXPECT_EQ(upkeep.folder().ReadFile("backups/HISTORIAL.TPS"), file);
    EXPECT_EQ(upkeep.messages().Titles(), std::vector<std::string>{"Invalid File"});
}

// The recovery takes a use of each table and gives back exactly that one. Both cases run the same
// import, and they differ in whether somebody already held the history before it.
TEST(HistoryRecoveryTest, ClosesExactlyWhatItOpened) {
    struct Case {
        const char* name;
        bool window_holds_history;
    } const cases[] = {
        {"a history the window holds stays open for it", true},
        {"a history nobody holds is closed again", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture fixture;
        catalogue::Historial& history = fixture.catalogue.historial();
        catalogue::Historial2& older = fixture.catalogue.historial2();
        WriteOlderHistory(older, {{kPath, ".\\BACKUPS\\OLD.APP", 10, kDay, kMorning, 1}});
        if (c.window_holds_history) {
            // OpenTable raises the use count, while the file itself opens at the first use.
            // MarkInUse follows so that this case begins with the file in use and not merely
            // counted.
            history.OpenTable();
            history.MarkInUse();
        }
        const int held = c.window_holds_history ? 1 : 0;

        RecoverHistory(fixture.catalogue);

        // The count must be back at its value before the call, and the file open just when the
        // window holds it. Closing too often would take the table away from the window, and
        // closing too seldom would keep the file open for nobody.
        EXPECT_EQ(history.use_count(), held);
        EXPECT_EQ(history.file_open(), c.window_holds_history);
        EXPECT_EQ(older.use_count(), 0);
        EXPECT_FALSE(older.file_open());
        // The table is opened once more for counting, because in the second case nobody holds it
        // now. The one row found shows that the import took place in both cases, so the counts
        // above do not come from a run that did nothing.
        history.OpenTable();
        EXPECT_EQ(history.Records(), 1);
        history.CloseTable();
        EXPECT_TRUE(fixture.sink.shown.empty());
    }
}

// Records the history's use count at each message, to see the recovery's own open of it.
class UseCountAtMessage : public platform::MessageSink {
public:
    // The table is kept by reference and has to outlive this sink. In the test below the fixture
    // is declared first and is therefore destroyed last.
    explicit UseCountAtMessage(const catalogue::TableManager& table) : table_(table) {}
    // Reads the count while the message is being shown. Once RecoverHistory has returned, its own
    // use is given back and the number could no longer be seen. The level and the text are
    // ignored.
    void Show(platform::MessageLevel, const std::string& title, const std::string&) override {
        seen.push_back({title, table_.use_count()});
    }
    std::vector<std::pair<std::string, int>> seen;

private:
    const catalogue::TableManager& table_;
};

TEST(HistoryRecoveryTest, OpensTheHistoryOnTopOfTheWindowAndStopsWhenItCannotBeOpened) {
    CatalogueFixture fixture;
    catalogue::Historial& history = fixture.catalogue.historial();
    UseCountAtMessage sink(history);
    // From here on messages go to the counting sink, so it has to be set before the recovery first
    // touches the damaged file.
    fixture.errors.SetSink(sink);
    const std::string damaged = "not a catalogue file at all";
    fixture.folder.WriteFile("backups/HISTORIAL_NUEVO.TPS", damaged);
    // The window has raised the use count; the file opens at the first use.
    history.OpenTable();

    RecoverHistory(fixture.catalogue);

    // A count of 2 is the window's use plus the recovery's own, both standing at the moment the
    // file proved unreadable. The single entry also shows that the failure is reported once.
    EXPECT_EQ(sink.seen, (std::vector<std::pair<std::string, int>>{{"Invalid File", 2}}));
    // After the failure the recovery gives back its own use and leaves the window's.
    EXPECT_EQ(history.use_count(), 1);
    EXPECT_EQ(fixture.catalogue.historial2().use_count(), 0);
    // A file that cannot be opened as a table is left with its bytes, and no empty history is
    // created over it.
    EXPECT_EQ(fixture.folder.ReadFile("backups/HISTORIAL_NUEVO.TPS"), damaged);
}

TEST(HistoryRecoveryTest, AMissingOlderHistoryIsCreatedEmptyAndAddsNothing) {
    WorkingCatalogue upkeep{{.window_open = true}};
    const HistoryRow held{kPath, ".\\BACKUPS\\140705-0930-VENTAS.APP", 10, kDay, kMorning};
    upkeep.AddHistoryRow(held);
    // Makes sure that the older table is missing at the start. Otherwise the existence check after
    // the run would prove nothing about its creation.
    ASSERT_FALSE(upkeep.folder().Exists("backups/HISTORIAL.TPS"));

    RecoverHistory(upkeep.catalogue());

    // This check has to come before OlderHistoryRows, which opens the table itself and could be
    // the one to create the file.
    EXPECT_TRUE(upkeep.folder().Exists("backups/HISTORIAL.TPS"));
    EXPECT_TRUE(OlderHistoryRows(upkeep.catalogue().historial2()).empty());
    EXPECT_EQ(upkeep.History(), (std::vector<HistoryRow>{held}));
    EXPECT_TRUE(upkeep.messages().shown.empty());
}

}  // namespace
}  // namespace restore
