// The window logic's plain pieces: the display pictures, dialog units worked out by hand, the
// columns fitted to a list, a list's pages at their boundaries, the pass notice at its limit
// of files, and the answer of a confirmation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/confirmations.h"
#include "ui/dialog_units.h"
#include "ui/list_rows.h"
#include "ui/pass_notice.h"
#include "ui/pictures.h"
#include "ui/window_layout.h"

namespace ui {
namespace {

// Checks the window's calculations without opening a window, mostly by running tables of cases
// against expected values. The rows of each table sit on both sides of a boundary: a rounding
// half, a page of 64 rows, a limit of twenty names. The paged list is the one piece that needs
// state, so its fixture supplies a made-up reader and counts how often it is called. The notice
// and refusal tests compare whole Spanish texts, so a change of wording has to be made here as
// well.
constexpr platform::DayNumber kJuly5th2014 = 77986;

TEST(PicturesTest, ShowSizesDatesTimesAndPathsAsTheListFormatSays) {
    struct Case {
        const char* name;
        std::string shown;
        std::string expected;
    };
    // The pictures pad a one-digit day or hour with a blank, not a zero, and show an absent value
    // as nothing. Midnight is a real time and shows as " 0:00", unlike kNoTime. Seconds are cut
    // rather than rounded, so 23:59:59 stays 23:59. The path limit counts letters, not bytes: 254
    // x's and one ñ make 255 letters, though the ñ takes two bytes in UTF-8.
    const Case cases[] = {
        {"n13 thousands", PictureN13(1234567), "1,234,567"},
        {"n13 largest", PictureN13(4294967295u), "4,294,967,295"},
        {"n13 below a thousand", PictureN13(999), "999"},
        {"n13 a thousand", PictureN13(1000), "1,000"},
        {"n13 zero", PictureN13(0), "0"},
        {"d6 day below ten", PictureD6(kJuly5th2014), " 5/07/2014"},
        {"d6 two-digit day", PictureD6(platform::DayNumberFromCivil(2014, 12, 25)), "25/12/2014"},
        {"d6 no date", PictureD6(platform::kNoDate), ""},
        {"t1 hour below ten", PictureT1(platform::ClockTimeFrom(9, 30, 15, 0)), " 9:30"},
        {"t1 last minute", PictureT1(platform::ClockTimeFrom(23, 59, 59, 99)), "23:59"},
        {"t1 midnight", PictureT1(platform::ClockTimeFrom(0, 0, 0, 0)), " 0:00"},
        {"t1 no time", PictureT1(platform::kNoTime), ""},
        {"t1 beyond the day", PictureT1(platform::kLastClockTime + 1), ""},
        {"s255 short path", PictureS255("C:\\PROY\\VENTAS.APP"), "C:\\PROY\\VENTAS.APP"},
        {"s255 cut", PictureS255(std::string(300, 'x')), std::string(255, 'x')},
        {"s255 never splits a letter", PictureS255(std::string(254, 'x') + "ññ"),
         std::string(254, 'x') + "ñ"},
        {"s255 letters outside the basic plane", PictureS255(std::string(254, 'x') + "😀😀"),
         std::string(254, 'x') + "😀"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure's message; EXPECT_EQ then lets the remaining rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.expected);
    }
}

TEST(DialogUnitsTest, MulDivRoundsAsWindowsDoes) {
    struct Case {
        const char* name;
        int a, b, c, expected;
    };
    // The result is a * b / c rounded to the nearest whole number, with halves moved away from
    // zero: 5 * 5 / 4 is 6.25 and gives 6, while -1 * 6 / 4 is -1.5 and gives -2. The point sizes
    // use 72 points to the inch, so 10 * 96 / 72 is 13.33 and gives 13.
    const Case cases[] = {
        {"exact", 6, 6, 4, 9},
        {"below a half rounds down", 5, 5, 4, 6},
        {"above a half rounds up", 5, 7, 4, 9},
        {"a half rounds away from zero", 1, 6, 4, 2},
        {"negative half away from zero", -1, 6, 4, -2},
        {"a negative divisor", 1, 6, -4, -2},
        {"points to pixels at 96 dpi", 10, 96, 72, 13},
        {"8 points", 8, 96, 72, 11},
        {"10 points at 120 dpi", 10, 120, 72, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
    // The font size has to agree with the 96 dpi rows of the table above.
    EXPECT_EQ(FontPixelSize(10, 96), 13);
    EXPECT_EQ(FontPixelSize(8, 96), 11);
}

// Worked out by hand: 52 letters 312 pixels wide give (312 / 26 + 1) / 2 = 6; a font 15 pixels
// high gives 15 / 8 pixels a vertical unit.
TEST(DialogUnitsTest, BaseUnitsAndPixelsAsWorkedOutByHand) {
    EXPECT_EQ(AverageCharacterWidth(312), 6);
    EXPECT_EQ(AverageCharacterWidth(337), 6);  // 12.96 letters' pairs: 12, then (12 + 1) / 2
    EXPECT_EQ(AverageCharacterWidth(338), 7);  // 13: (13 + 1) / 2
    // A horizontal unit is a quarter of the first argument, so 483 units are 483 * 6 / 4 pixels.
    const DialogUnits units(6, 15);
    EXPECT_EQ(units.ToPixelsX(483), 725);  // 724.5, rounded up
    EXPECT_EQ(units.ToPixelsY(228), 428);  // 427.5, rounded up
    EXPECT_EQ(units.ToPixelsX(263), 395);  // 394.5
    EXPECT_EQ(units.ToPixelsY(88), 165);
    EXPECT_EQ(units.ToPixelsY(12), 23);  // 22.5
    EXPECT_EQ(units.ToPixelsY(3), 6);    // 5.625
    // The way back inverts both ratios: 60 * 4 / 6 is 40, and 45 * 8 / 15 is 24.
    EXPECT_EQ(units.FromPixelsX(60), 40);
    EXPECT_EQ(units.FromPixelsY(45), 24);
    EXPECT_EQ(units.FromPixelsY(46), 25);  // 24.53
}

TEST(ColumnsTest, TheSizeDateAndTimeKeepTheirWidthsAndThePathTakesTheRest) {
    const DialogUnits units(6, 15);
    // 52, 40 and 40 units are 78, 60 and 60 pixels.
    struct Case {
        const char* name;
        int visible;
        std::array<int, kColumns> widths;
    };
    // The three fixed columns take 198 pixels, which leaves 580 - 198 = 382 for the path. At 150
    // the remainder would be -48, so the path stops at 0 and the fixed columns still keep their
    // widths, wider together than the list.
    const Case cases[] = {
        {"the list without a scroll bar", 580, {382, 78, 60, 60}},
        {"the list with a scroll bar", 563, {365, 78, 60, 60}},
        {"a list narrower than the fixed columns", 150, {0, 78, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitColumns(c.visible, units), c.widths);
    }
}

// A list of numbered rows read through a reader that counts its pages.
class PagedListTest : public ::testing::Test {
protected:
    using Row = catalogue::FilesListRow;
    // Both readers capture the fixture and look at rows_ when they are called, not when the list
    // is built. A test can therefore change rows_ afterwards to act as if rows had been deleted.
    PagedList<Row> List(int rows) {
        rows_ = rows;
        return PagedList<Row>(
            [this](const std::optional<catalogue::ListCursor>& after, std::size_t count) {
                ++pages_read_;
                catalogue::ListPage<Row> page;
                // The cursor holds the position of the last row delivered, so a cursor at 63
                // resumes at row 64; without a cursor the reading starts at row 0.
                const int first = after ? static_cast<int>(after->position) + 1 : 0;
                for (int at = first; at < rows_ && page.rows.size() < count; ++at) {
                    // Each row's name is its own position, which lets a test tell whether a row
                    // was skipped or repeated between pages.
                    page.rows.push_back(Row{std::to_string(at), 0, 0, 0});
                }
                const int last = first + static_cast<int>(page.rows.size()) - 1;
                // A next cursor is given only while rows remain. With 64 rows the first page ends
                // at 63 and has none; with no rows, last is -1 and there is none either.
                if (last + 1 < rows_) page.next = catalogue::ListCursor{"", 0, 0, last};
                return page;
            },
            [this] {
                ++counts_;
                return rows_;
            });
    }
    int rows_ = 0;
    int pages_read_ = 0;
    int counts_ = 0;
};

TEST_F(PagedListTest, AReloadReadsThePagesOfTheRowsAskedForAndNoMore) {
    struct Case {
        const char* name;
        int rows;
        int reload;
        int pages;
        int counts;  // a list that ends on its first page is counted by reading it
    };
    // Pages hold 64 rows, so asking for 65 needs a second page and 128 still fits in two. Asking
    // for 500 of 70 rows stops after the second page, where the reader gives no next cursor. That
    // list is still counted once, because its first page did not reach the end.
    const Case cases[] = {
        {"nothing asked: the first page", 5004, 0, 1, 1},
        {"the whole first page", 5004, 64, 1, 1},
        {"one row into the second page", 5004, 65, 2, 1},
        {"row 128 is the second page's last", 5004, 128, 2, 1},
        {"an empty list", 0, 10, 1, 0},
        {"all in the first page", 20, 0, 1, 0},
        {"exactly one page", 64, 64, 1, 0},
        {"fewer rows than asked", 70, 500, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagedList<Row> list = List(c.rows);
        // Zeroed after the list is built, so that only what Reload does is measured.
        pages_read_ = 0;
        counts_ = 0;
        list.Reload(c.reload);
        EXPECT_EQ(pages_read_, c.pages);
        EXPECT_EQ(counts_, c.counts);
        EXPECT_EQ(list.count(), c.rows);
    }
}

TEST_F(PagedListTest, RowsAreReadAPageAtATimeUpToTheLastOfTheWholeCount) {
    PagedList<Row> list = List(5004);
    list.Reload(0);
    EXPECT_EQ(list.count(), 5004);
    pages_read_ = 0;
    // Row 63 is the last of the page the reload has already read, so it costs no reading; row 64
    // costs exactly one page.
    ASSERT_NE(list.At(63), nullptr);
    EXPECT_EQ(pages_read_, 0);
    ASSERT_NE(list.At(64), nullptr);
    EXPECT_EQ(list.At(64)->archivo.str(), "64");
    EXPECT_EQ(pages_read_, 1);
    // End: the last row of all.
    ASSERT_NE(list.At(5003), nullptr);
    EXPECT_EQ(list.At(5003)->archivo.str(), "5003");
    EXPECT_EQ(list.loaded(), 5004);
    // 5004 rows fill 78 pages of 64 and leave 12 rows for a 79th. The counter was zeroed after the
    // first page, so 78 remain, including the one read for row 64.
    EXPECT_EQ(pages_read_, 5004 / 64 - 1 + 1);  // 79 pages in all, 1 read before
    EXPECT_EQ(list.At(5004), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
}

TEST_F(PagedListTest, WhileReadingIsOffOnlyTheRowsReadShow) {
    PagedList<Row> list = List(200);
    list.Reload(0);
    // With reading off, a row beyond those loaded gives null although it lies within the count.
    // The same row is found once reading is turned on again.
    list.SetReading(false);
    pages_read_ = 0;
    EXPECT_NE(list.At(10), nullptr);
    EXPECT_EQ(list.At(100), nullptr);
    EXPECT_EQ(pages_read_, 0);
    list.SetReading(true);
    EXPECT_NE(list.At(100), nullptr);
}

TEST_F(PagedListTest, AListThatEndsBeforeItsCountShrinksToItsRows) {
    PagedList<Row> list = List(100);
    list.Reload(0);
    rows_ = 70;  // rows deleted since they were counted
    // Row 80 makes the list read its second page, which now holds rows 64 to 69 and no next
    // cursor. The list then drops the count of 100 it had taken and settles on the 70 rows it
    // really has.
    EXPECT_EQ(list.At(80), nullptr);
    EXPECT_EQ(list.count(), 70);
}

TEST(PassNoticeTest, NamesUpToTwentyFilesInEachPartAndCountsTheRest) {
    struct Case {
        const char* name;
        int files;
        int lines;  // heading, files named, the count of the rest
        const char* last_line;
    };
    // Beyond twenty files the notice stays at 22 lines: the heading, twenty names and the count of
    // the rest. With 21 files that count is 1, and with 23 it is 3.
    const Case cases[] = {
        {"one file", 1, 2, "/P/F0: no se pudo copiar"},
        {"exactly the limit", 20, 21, "/P/F19: no se pudo copiar"},
        {"one past the limit", 21, 22, "... y 1 más."},
        {"three past the limit", 23, 22, "... y 3 más."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backup::PassResult result;
        for (int i = 0; i < c.files; ++i) {
            // The empty braces leave the problem at its zero value, which the notice words as "no
            // se pudo copiar"; the text "why" is not what it shows.
            result.not_stored.push_back({"/P/F" + std::to_string(i), "why", {}});
        }
        const std::optional<Notice> notice = PassNotice(result);
        ASSERT_TRUE(notice.has_value());
        std::vector<std::string> lines;
        std::string line;
        // The added line break closes the last line, which would otherwise never be pushed.
        for (const char letter : notice->text + "\n") {
            if (letter != '\n') {
                line += letter;
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        // Stops the test on a wrong number of lines, before front and back are used on what might
        // be an empty list.
        ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
        EXPECT_EQ(lines.front(), c.files == 1
                                     ? "1 archivo no se guardó; la próxima copia lo intentará de "
                                       "nuevo:"
                                     : std::to_string(c.files) +
                                           " archivos no se guardaron; la próxima copia los "
                                           "intentará de nuevo:");
        EXPECT_EQ(lines.back(), c.last_line);
    }
}

TEST(PassNoticeTest, SaysEachReasonInSpanishAndWhyAPassDidNotExamineEveryFile) {
    // A pass with nothing to report gives no notice at all, rather than an empty one.
    EXPECT_EQ(PassNotice({}), std::nullopt);
    backup::PassResult result;
    result.unfinished.push_back({backup::PassStop::Kind::kRowsUnreadable,
                                 "the watched files after row 3 could not be read", "", 3});
    result.not_stored.push_back({"/P/A", "changed while read", backup::FileProblem::kChanged});
    result.not_stored.push_back({"/P/B", "no row", backup::FileProblem::kNotRecorded});
    result.not_durable.push_back({"/P/D", "no flush", backup::FileProblem::kNotDurable});
    const std::optional<Notice> notice = PassNotice(result);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, "Copia incompleta");
    // Pins the order of the parts, the blank line between them and the singular or plural of each
    // heading. The English details put into the result do not appear; the wording follows the kind
    // of stop or problem, with the row number or path filled in.
    EXPECT_EQ(notice->text,
              "La copia no examinó todos los archivos:\n"
              "No se pudieron leer los archivos vigilados después de la fila 3, así que no se "
              "examinaron.\n"
              "\n"
              "2 archivos no se guardaron; la próxima copia los intentará de nuevo:\n"
              "/P/A: cambió mientras se copiaba\n"
              "/P/B: se copió, pero no se pudo anotar en el historial\n"
              "\n"
              "1 archivo se guardó sin que el disco confirmara que está escrito:\n"
              "/P/D: el disco no confirmó que la copia está escrita");
    backup::PassResult refused;
    refused.unfinished.push_back(
        {backup::PassStop::Kind::kRefused, "cannot be opened", "/w/backups/.arcavex.lock", 0});
    // While no holder is set, the notice points to the lock file by its path, in parentheses.
    EXPECT_NE(PassNotice(refused)->text.find("(/w/backups/.arcavex.lock)"), std::string::npos);
    // A wait given up names the holder, not the lock file.
    refused.unfinished[0].lock_holder = "arcavex (process 7 on PC-ANA, since x): pruning";
    EXPECT_EQ(PassNotice(refused)->text,
              "La copia no examinó todos los archivos:\n"
              "No se hizo nada: otro programa estaba usando la carpeta de respaldo (arcavex "
              "(process 7 on PC-ANA, since x): pruning) y se dejó de esperar a que terminara.");
}

TEST(RefusalTextTest, AWaitGivenUpNamesItsHolderAndALockFileThatCannotBeOpenedItsPath) {
    const platform::Status busy = platform::Status::Busy("given up", "/w/backups/.arcavex.lock");
    // A busy status takes its wording from the holder passed in, and the lock file's path carried
    // by the status is left out. With no holder the parentheses disappear too, while an I/O error
    // ignores the holder and words the path as LockRefusalText does.
    EXPECT_EQ(RefusalText(busy, "arcavex (process 7): restore"),
              "No se hizo nada: otro programa estaba usando la carpeta de respaldo (arcavex "
              "(process 7): restore) y se dejó de esperar a que terminara.");
    EXPECT_EQ(RefusalText(busy, ""),
              "No se hizo nada: otro programa estaba usando la carpeta de respaldo y se dejó de "
              "esperar a que terminara.");
    const platform::Status refused =
        platform::Status::IoError("cannot be opened", "/w/backups/.arcavex.lock");
    EXPECT_EQ(RefusalText(refused, ""), LockRefusalText("/w/backups/.arcavex.lock"));
}

TEST(RespuestaTest, OnlySiCountsAsYes) {
    struct Case {
        const char* text;
        bool yes;
    };
    // Trailing blanks do not matter, but a leading blank, lower case or a shortened answer does.
    // Whatever is not exactly "SI" apart from those trailing blanks counts as no, including an
    // answer left blank.
    for (const Case c : {Case{"SI", true}, Case{"SI ", true}, Case{"si", false}, Case{"  ", false},
                         Case{" SI", false}, Case{"S", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Respuesta{c.text}.Yes(), c.yes);
    }
}

}  // namespace
}  // namespace ui
