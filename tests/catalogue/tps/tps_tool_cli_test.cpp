// End-to-end runs of the built arcavex-tps binary on every sample file: the CSV it writes,
// the table listing, the messages and the exit status.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/program_runs.h"
#include "support/temp_working_folder.h"
#include "tps_fixtures.h"

namespace {

using testing_support::TempWorkingFolder;
using tps_test::FixturePath;

// Result of one finished run. RunTool fills it and the tests read it, either raw or through
// DumpOf, which turns `out` into rows.
struct ToolRun {
    // Stays outside the statuses 0, 1 and 2 that the tests expect, so a result that was never
    // filled in cannot pass for a real one.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs arcavex-tps with `args` in the current folder to its end.
ToolRun RunTool(const TempWorkingFolder& folder, const std::vector<std::string>& args) {
    ToolRun run;
    {
        // Both streams go to files named relative to the current folder, so the caller's
        // TempWorkingFolder must be alive and current. The enclosing block destroys `tool` before
        // those files are read back.
        testing_support::ProgramRun tool(
            ARCAVEX_TPS_BINARY, args, "err.txt", testing_support::ThisEnvironment(),
            {.standard_output = "out.csv", .arguments_as_typed = false});
        run.status = tool.Wait();
    }
    // The contents are taken into strings here because the next run in the same folder reuses both
    // file names. Tests can therefore hold several ToolRun values side by side and compare them.
    run.out = folder.ReadFile("out.csv");
    run.err = folder.ReadFile("err.txt");
    return run;
}

using CsvRow = std::vector<std::string>;

// RFC 4180: fields separated by commas, records by CRLF, quoted fields with doubled quotes.
std::vector<CsvRow> ParseCsv(const std::string& text) {
    // One pass with three pieces of state: `field` collects the current value, `row` the finished
    // values of the current record, and `quoted` tells whether separators count as data.
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, since both start with the
            // same character. For "a""b" the second quote sees a third behind it, adds one quote
            // to the field and skips ahead, giving a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Inside quotes commas, CR and LF are plain data, which is how a value with line
                // breaks stays in one record.
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The last field of a record has no comma after it, so it is stored here: 1,2 followed
            // by CRLF gives the row {1, 2}. An empty line gives a row with one empty field, not an
            // empty row.
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            // A CR or LF that is not part of a CRLF pair also lands here and becomes part of the
            // value instead of ending the record.
            field += c;
        }
    }
    // A final CRLF leaves both empty. Text after it stays in `row` or `field`, is reported here
    // and is not added to the result. EXPECT is needed because the ASSERT macros return without a
    // value, which a function with a result does not allow.
    EXPECT_TRUE(row.empty() && field.empty()) << "the output does not end with CRLF";
    return rows;
}

// A dump as column name → values, one per row.
struct Dump {
    // Position i here names position i of each row.
    CsvRow header;
    // Data records only: DumpOf has taken the header off, so row 0 is the first record after it.
    std::vector<CsvRow> rows;

    // Looks the column up by its exact, case-sensitive name. An unknown column, a row past the end
    // and a row too short for the column all end in the failure below.
    std::string Cell(std::size_t row, const std::string& column) const {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == column && row < rows.size() && i < rows[row].size()) {
                return rows[row][i];
            }
        }
        // The failure is recorded explicitly because the empty string returned next would
        // otherwise match a cell that is expected to be empty.
        ADD_FAILURE() << "no cell " << column << " in row " << row;
        return {};
    }
};

// For runs that must succeed: checks for status 0 and a silent standard error, then splits the CSV
// into header and rows. The checks do not stop the test, so a failed run also shows up in the
// caller's own expectations.
Dump DumpOf(const TempWorkingFolder& folder, const std::vector<std::string>& args) {
    const ToolRun run = RunTool(folder, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<CsvRow> rows = ParseCsv(run.out);
    Dump dump;
    // Taking the front of an empty vector is undefined, so output without any record returns an
    // empty Dump.
    if (rows.empty()) {
        ADD_FAILURE() << "no header row";
        return dump;
    }
    dump.header = rows.front();
    dump.rows.assign(rows.begin() + 1, rows.end());
    // A row of another width would shift values under the wrong column names, and Cell would not
    // notice a surplus field.
    for (const CsvRow& row : dump.rows) EXPECT_EQ(row.size(), dump.header.size());
    return dump;
}

// Fixed-length strings are dumped with their trailing spaces, so expected values need them too:
// Pad("row 1", 16) is the text and 11 spaces. A text longer than `length` would be cut.
std::string Pad(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

TEST(TpsToolCli, DumpsTheValuesOfEverySample) {
    struct Cell {
        std::size_t row;
        const char* column;
        // A std::string rather than a C string, because SMP:GROUPTAIL holds a zero byte. Built
        // with an explicit length of 2, "\0Z" keeps both bytes; built from the pointer alone it
        // would be empty.
        std::string value;
    };
    struct Case {
        const char* file;
        // Either empty or an option followed by its value: the trace below reads element 1
        // whenever the list is not empty.
        std::vector<std::string> options;
        // Data rows, without the header. Cases with no cells check this count and what DumpOf
        // checks.
        std::size_t rows;
        std::vector<Cell> cells;
    } const cases[] = {
        {"tps/COMPREHENSIVE.TPS",
         {},
         2,
         {{0, "SMP:ID", "1"},
          {0, "SMP:MOMENT", "11:07:13.42"},
          {0, "SMP:AMOUNT", "0.12"},
          {0, "SMP:FIXEDTEXT", "AB      "},
          {0, "SMP:CSTRINGTEXT", "CString"},
          {0, "SMP:PSTRINGTEXT", "Pascal"},
          {0, "SMP:NUMBERS[1]", "287454020"},
          {0, "SMP:NUMBERS[2]", "1432778632"},
          {0, "SMP:GROUPTEXT", "G1  "},
          {0, "SMP:GROUPNUMBER", "16909060"},
          {0, "SMP:GROUPTAIL", std::string("\0Z", 2)},
          {0, "SMP:BIGRECORD", Pad("X", 1000)},
          {0, "SMP:ALIASA", "ONE "},
          {0, "SMP:ALIASB", "TWO "},
          {1, "SMP:ID", "2"},
          {1, "SMP:MOMENT", ""},
          {1, "SMP:AMOUNT", "0.00"},
          {1, "SMP:FIXEDTEXT", "MIDNIGHT"},
          {1, "SMP:CSTRINGTEXT", "C2"},
          {1, "SMP:PSTRINGTEXT", "P2"},
          {1, "SMP:GROUPNUMBER", "168496141"},
          {1, "SMP:GROUPTAIL", std::string("Q\0", 2)},
          {1, "SMP:LARGEMEMO", ""},
          {1, "SMP:LARGEBLOB", ""}}},
        {"tps/ENCRYPTED.TPS",
         {"--owner", "sample-owner"},
         2,
         {{0, "SMP:MOMENT", "11:07:13.42"}, {1, "SMP:CSTRINGTEXT", "C2"}}},
        {"tps/SUPERFILE.TPS",
         {"--table", "UNNAMED"},
         1,
         {{0, "SBH:ID", "1"}, {0, "SBH:NAME", Pad("base row", 20)}}},
        {"tps/SUPERFILE.TPS",
         {"--table", "detail"},
         1,
         {{0, "SDT:ID", "10"}, {0, "SDT:PARENTID", "1"}, {0, "SDT:TEXT", Pad("detail row", 20)}}},
        {"tps/BATCH10001.TPS",
         {},
         10001,
         {{0, "BAT:ID", "1"},
          {0, "BAT:VALUE", Pad("row 1", 16)},
          {10000, "BAT:ID", "10001"},
          {10000, "BAT:VALUE", Pad("row 10001", 16)}}},
        {"tps/UNNAMED.TPS",
         {},
         1,
         {{0, "UNNAMED:ID", "1"},
          {0, "UNNAMED:VALUE", Pad("fallback", 12)},
          {0, "UNNAMED:SMALLBLOB", "AA55"}}},
        {"tps/CUSTOMER.TPS",
         {},
         7,
         {{0, "CUS:CUSTNUMBER", "1"},
          {0, "CUS:COMPANY", Pad("Technology Today", 20)},
          {0, "CUS:FIRSTNAME", Pad("William", 20)},
          {0, "CUS:LASTNAME", Pad("Fast", 20)},
          {0, "CUS:ADDRESS", Pad("1000 Capitol Avenue", 20)},
          {0, "CUS:CITY", Pad("Chicago", 20)},
          {0, "CUS:STATE", "SC"},
          {0, "CUS:ZIPCODE", "33000"}}},
        {"tps/ORDERS.TPS",
         {},
         2,
         {{0, "ORD:ORDERNUMBER", "1"},
          {0, "ORD:INVOICEAMOUNT", "660.20"},
          {0, "ORD:ORDERDATE", "1997-12-02"},
          {0, "ORD:ORDERNOTE", Pad("On credit hold", 80)},
          {1, "ORD:ORDERNUMBER", "2"},
          {1, "ORD:INVOICEAMOUNT", "3.00"},
          {1, "ORD:ORDERDATE", "1997-12-03"}}},
        {"tps/table.tps", {}, 1, {{0, "CON1:OUDNR", "1"}, {0, "CON1:NEWNR", "1"}}},
        {"tps/not-encrypted.tps",
         {},
         17,
         {{0, "COW:DATUM", "73967"},
          {0, "COW:TIJD", ""},
          {0, "COW:WERKNMR", "60"},
          {0, "COW:SRTRAPPORT", "o"}}},
        {"tps/encrypted-a.tps",
         {"--owner", "a"},
         17,
         {{0, "COW:DATUM", "73967"}, {0, "COW:TIJD", ""}, {0, "COW:WERKNMR", "60"}}},
        {"tps/table-with-memos.tps",
         {},
         4,
         {{0, "FIR:Name", Pad("Joe Smith", 64)},
          {0, "FIR:Date", "2016-02-09"},
          {0, "FIR:Notes", "Joe is a great guy to work with."},
          {0, "FIR:AdditionalNotes", "He also likes sushi."},
          {2, "FIR:Notes", ""},
          {3, "FIR:AdditionalNotes", "Has a strange last name."}}},
        {"tps/table-with-time.TPS",
         {},
         1,
         {{0, "TIM:ClockIn", "06:23:15.00"}, {0, "TIM:ClockOut", "12:59:59.00"}}},
        {"tps/array-of-groups.TPS",
         {},
         1,
         {{0, "ARR:A", Pad("Hello world!", 20)},
          {0, "ARR:BArray[1]", Pad("First", 20)},
          {0, "ARR:BArray[6]", Pad("Sixth", 20)},
          {0, "ARR:CArray2_3[6]", "6"},
          {0, "ARR:DSubA", "123456"},
          {0, "ARR:DSubB", Pad("Field B in Group D", 20)},
          {0, "ARR:ESubAArray[1]", Pad("ESubA 1", 20)},
          {0, "ARR:ESubAArray[6]", Pad("ESubA 6", 20)},
          {0, "ARR:ESubAArray[7]", Pad("", 20)},
          {0, "ARR:ESubB[1]", "987654"},
          {0, "ARR:ESubB[2]", "538976288"}}},
        {"tps/CompletePageIssue-11.tps", {}, 0, {}},
        {"tps/EMPLOYEE.TPS",
         {},
         43,
         {{0, "EMP:EmpID", "PMA42628M"},
          {0, "EMP:Fname", "Paolo"},
          {0, "EMP:MInit", "M"},
          {0, "EMP:Lname", "Accorti"},
          {0, "EMP:JobID", "13"},
          {0, "EMP:Job_lvl", "35"},
          {0, "EMP:PubID", "0877"},
          {0, "EMP:Hire_date", "1992-08-27"},
          {0, "EMP:PictureFile", Pad("erict.jpg", 65)}}},
        {"tps/Zuper.tps", {"--table", "AUTHORS"}, 23, {}},
        {"tps/Zuper.tps", {"--table", "DISCOUNT"}, 3, {}},
        {"tps/Zuper.tps", {"--table", "EMPLOYEE"}, 42, {}},
        {"tps/Zuper.tps", {"--table", "JOBS"}, 15, {}},
        {"tps/Zuper.tps", {"--table", "PUBLISH"}, 18, {}},
        {"tps/Zuper.tps", {"--table", "SALES"}, 21, {}},
        {"tps/Zuper.tps", {"--table", "STORES"}, 6, {}},
        {"tps/Zuper.tps", {"--table", "TITLES"}, 18, {}},
    };
    TempWorkingFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"dump", FixturePath(c.file)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The option value tells apart cases that share a file, such as "tps/SUPERFILE.TPS
        // UNNAMED" and "tps/SUPERFILE.TPS detail". The second also shows that table names match
        // regardless of case, as the tool itself lists DETAIL.
        SCOPED_TRACE(std::string(c.file) + (c.options.empty() ? "" : " " + c.options[1]));
        const Dump dump = DumpOf(folder, args);
        EXPECT_EQ(dump.rows.size(), c.rows);
        for (const Cell& cell : c.cells) {
            SCOPED_TRACE(std::string(cell.column) + " of row " + std::to_string(cell.row));
            EXPECT_EQ(dump.Cell(cell.row, cell.column), cell.value);
        }
    }
}

TEST(TpsToolCli, WritesTheHeaderInDefinitionOrderWithMembersAndElements) {
    TempWorkingFolder folder;
    const Dump comprehensive = DumpOf(folder, {"dump", FixturePath("tps/COMPREHENSIVE.TPS")});
    // An array gives one column per element, counted from 1, and a group gives its members in its
    // place with no column of its own. The memo and the blob come after the fields.
    EXPECT_EQ(comprehensive.header,
              (CsvRow{"SMP:ID", "SMP:MOMENT", "SMP:AMOUNT", "SMP:FIXEDTEXT", "SMP:CSTRINGTEXT",
                      "SMP:PSTRINGTEXT", "SMP:NUMBERS[1]", "SMP:NUMBERS[2]", "SMP:GROUPTEXT",
                      "SMP:GROUPNUMBER", "SMP:GROUPTAIL", "SMP:BIGRECORD", "SMP:ALIASA",
                      "SMP:ALIASB", "SMP:LARGEMEMO", "SMP:LARGEBLOB"}));
    const Dump empty = DumpOf(folder, {"dump", FixturePath("tps/CompletePageIssue-11.tps")});
    // This file has no rows, yet its header must still be written in full.
    EXPECT_EQ(empty.header.size(), 28u);
    EXPECT_EQ(empty.header.front(), "PRE:ID");
}

TEST(TpsToolCli, WritesMemosAsTextAndBlobsAsHexadecimal) {
    TempWorkingFolder folder;
    const Dump dump = DumpOf(folder, {"dump", FixturePath("tps/COMPREHENSIVE.TPS")});
    std::string memo;
    // The pattern starts at B, since i begins at 1, and reaches A at i = 26.
    for (int i = 1; i <= 12000; ++i) memo += static_cast<char>('A' + i % 26);
    std::string blob;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 1; i <= 40000; ++i) {
        // Two uppercase digits per byte, high half first: i = 1 gives 01, i = 250 gives FA, i =
        // 251 gives 00. As the cycle is 251 and not 256, data displaced by 256 bytes differs: byte
        // 257 is 06.
        blob += kDigits[(i % 251) >> 4];
        blob += kDigits[(i % 251) & 0x0F];
    }
    EXPECT_EQ(dump.Cell(0, "SMP:LARGEMEMO"), memo);
    EXPECT_EQ(dump.Cell(0, "SMP:LARGEBLOB"), blob);
}

TEST(TpsToolCli, QuotesFieldsThatHoldLineBreaks) {
    TempWorkingFolder folder;
    const ToolRun run =
        RunTool(folder, {"dump", FixturePath("tps/Zuper.tps"), "--table", "titles"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Searches the raw output because ParseCsv drops the quotes. The match needs the opening quote
    // right after a comma and the CRLF kept inside the value.
    EXPECT_NE(run.out.find(",\"An overview of available database systems with\r\n"),
              std::string::npos);
    // The same dump through the parser: if the line breaks split a record, the width check in
    // DumpOf would fail.
    const Dump dump = DumpOf(folder, {"dump", FixturePath("tps/Zuper.tps"), "--table", "titles"});
    EXPECT_EQ(dump.Cell(0, "TIT:PRICE"), "19.9900");
    EXPECT_EQ(dump.Cell(0, "TIT:PUBDATE"), "1991-06-12");
}

TEST(TpsToolCli, EncryptedTwinsDumpAlike) {
    TempWorkingFolder folder;
    const ToolRun plain = RunTool(folder, {"dump", FixturePath("tps/COMPREHENSIVE.TPS")});
    // Uses the joined form --owner=value; the other tests pass the value as a separate argument.
    const ToolRun encrypted =
        RunTool(folder, {"dump", FixturePath("tps/ENCRYPTED.TPS"), "--owner=sample-owner"});
    // Two failed runs could both leave empty output and compare equal, so each status is checked
    // as well.
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(encrypted.status, 0);
    EXPECT_EQ(plain.out, encrypted.out);
}

TEST(TpsToolCli, DumpsEveryTableOfTheUndescribedFiles) {
    TempWorkingFolder folder;
    for (const tps_test::UnlabelledFile& c : tps_test::kUnlabelledFiles) {
        SCOPED_TRACE(c.file);
        // The library is opened directly to learn the table names and recorded counts, which the
        // tool's dumps are then measured against.
        const std::optional<catalogue::tps::TpsFile> file = tps_test::OpenFixture(c.file, c.owner);
        if (!file) continue;
        for (const catalogue::tps::Table& table : file->tables()) {
            std::vector<std::string> args = {"dump", FixturePath(c.file), "--table", table.name};
            if (c.owner) args.insert(args.end(), {"--owner", std::string(*c.owner)});
            const Dump dump = DumpOf(folder, args);
            // The row count the file records for itself is the oracle.
            ASSERT_TRUE(table.recorded_row_count.has_value());
            // The ASSERT before this ends the test if the count is absent, as dereferencing an
            // empty optional is undefined.
            EXPECT_EQ(dump.rows.size(), *table.recorded_row_count) << table.name;
        }
    }
}

TEST(TpsToolCli, ReadsAFileWhoseNameIsOutsideTheAnsiCodePage) {
    TempWorkingFolder folder;
    // Spanish, Greek and Cyrillic letters: no single Windows code page holds them all.
    const std::string name = "a\u00f1o \u03b1\u0436.tps";
    folder.WriteFile(name, tps_test::ReadFixture("tps/COMPREHENSIVE.TPS"));
    // The bare name resolves because the temporary folder is the current one.
    const ToolRun renamed = RunTool(folder, {"dump", name});
    const ToolRun original = RunTool(folder, {"dump", FixturePath("tps/COMPREHENSIVE.TPS")});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(renamed.out, original.out);
}

TEST(TpsToolCli, ListsTablesFieldsAndKeys) {
    TempWorkingFolder folder;
    const ToolRun run = RunTool(folder, {"tables", FixturePath("tps/COMPREHENSIVE.TPS")});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each entry ends in a line break, so nothing may follow it on its line. The length of an
    // array field covers all its elements: 8 for the two LONGs of SMP:NUMBERS.
    for (const char* line : {
             "table 1 UNNAMED: 2 rows, record length 1065\n",
             "  field SMP:AMOUNT DECIMAL offset 8 length 7 elements 1 decimals 2\n",
             "  field SMP:NUMBERS LONG offset 39 length 8 elements 2\n",
             "  field SMP:GROUPTAIL STRING offset 55 length 2 elements 1 in SMP:MIXED\n",
             "  memo SMP:LARGEBLOB BLOB length 0 flags 0x07\n",
             "  key SMP:BYID flags 0x10 PRIMARY components SMP:ID\n",
         }) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }
    const ToolRun zuper = RunTool(folder, {"tables", FixturePath("tps/Zuper.tps")});
    ASSERT_EQ(zuper.status, 0) << zuper.err;
    for (const char* line : {
             "table 2 AUTHORS: 23 rows, record length 155\n",
             "table 154 TITLES: 18 rows, record length 339\n",
             "  key SAL:ORDDATEKEY flags 0x05 DUP NOCASE components SAL:ORD_DATE descending\n",
         }) {
        EXPECT_NE(zuper.out.find(line), std::string::npos) << line;
    }
}

TEST(TpsToolCli, FailsWithAMessageOnStandardError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // 2 when the command line itself is wrong, 1 when it is well formed but the file or table
        // cannot be read as asked.
        int status;
        // Only a part of the expected message, so the wording around it may change freely.
        const char* message;
    } const cases[] = {
        {"several tables and no --table",
         {"dump", FixturePath("tps/SUPERFILE.TPS")},
         1,
         "several tables: UNNAMED, DETAIL"},
        {"a table that is not there",
         {"dump", FixturePath("tps/SUPERFILE.TPS"), "--table", "MASTER"},
         1,
         "no table MASTER; its tables: UNNAMED, DETAIL"},
        {"encrypted without owner",
         {"dump", FixturePath("tps/ENCRYPTED.TPS")},
         1,
         "encrypted and no owner"},
        {"wrong owner",
         {"tables", FixturePath("tps/ENCRYPTED.TPS"), "--owner", "x"},
         1,
         "owner does not decrypt"},
        {"missing file", {"tables", FixturePath("tps/MISSING.TPS")}, 1, "no such file"},
        {"not a TopSpeed file", {"tables", FixturePath("tps/README.md")}, 1, "not a TopSpeed file"},
        {"no arguments", {}, 2, "usage: arcavex-tps tables FILE"},
        {"unknown verb", {"list", FixturePath("tps/table.tps")}, 2, "unknown verb list"},
        {"unknown option",
         {"dump", FixturePath("tps/table.tps"), "--all"},
         2,
         "unknown option --all"},
        {"owner without value",
         {"dump", FixturePath("tps/table.tps"), "--owner"},
         2,
         "--owner needs a value"},
    };
    TempWorkingFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(folder, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failing run must leave standard output empty, so that no partial CSV or usage text
        // ends up where a caller expects data.
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
