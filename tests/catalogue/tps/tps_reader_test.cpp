// The TopSpeed reader against real files written by the original driver: tables, field and
// key descriptors, and the exact values the samples are known to hold.
#include "catalogue/tps/tps_reader.h"

#include <gtest/gtest.h>

#include "tps_fixtures.h"

namespace catalogue::tps {
namespace {

using tps_test::BytesOf;
using tps_test::DateOf;
using tps_test::DecimalOf;
using tps_test::Get;
using tps_test::Int;
using tps_test::OpenFixture;
using tps_test::Padded;
using tps_test::ReadFixture;
using tps_test::ReadRows;
using tps_test::Text;
using tps_test::TimeOf;

// What a sample is known to say about one table, compared with the reader's Table by position.
struct TableFacts {
    // The number the file gives the table, which is not its position: the only table of
    // CUSTOMER.TPS has number 14.
    std::uint32_t number;
    const char* name;
    std::size_t rows;
    std::uint32_t record_length;
};

// Tables are compared in order, so the test also fixes the order of tables(): in Zuper.tps the
// numbers rise from 2 to 154 with gaps between them.
TEST(TpsReader, ListsTheTablesOfEverySample) {
    struct Case {
        const char* file;
        std::optional<std::string_view> owner;
        std::vector<TableFacts> tables;
    } const cases[] = {
        {"tps/COMPREHENSIVE.TPS", {}, {{1, "UNNAMED", 2, 1065}}},
        {"tps/ENCRYPTED.TPS", "sample-owner", {{1, "UNNAMED", 2, 1065}}},
        {"tps/SUPERFILE.TPS", {}, {{1, "UNNAMED", 1, 24}, {3, "DETAIL", 1, 28}}},
        {"tps/BATCH10001.TPS", {}, {{1, "UNNAMED", 10001, 20}}},
        {"tps/UNNAMED.TPS", {}, {{1, "UNNAMED", 1, 16}}},
        {"tps/CUSTOMER.TPS", {}, {{14, "UNNAMED", 7, 110}}},
        {"tps/ORDERS.TPS", {}, {{1, "UNNAMED", 2, 96}}},
        {"tps/table.tps", {}, {{1, "UNNAMED", 1, 4}}},
        {"tps/encrypted-a.tps", "a", {{2, "UNNAMED", 17, 13}}},
        {"tps/not-encrypted.tps", {}, {{1, "UNNAMED", 17, 13}}},
        {"tps/table-with-memos.tps", {}, {{1, "UNNAMED", 4, 68}}},
        {"tps/table-with-time.TPS", {}, {{1, "UNNAMED", 1, 8}}},
        {"tps/array-of-groups.TPS", {}, {{1, "UNNAMED", 1, 436}}},
        {"tps/CompletePageIssue-11.tps", {}, {{1, "UNNAMED", 0, 2928}}},
        {"tps/EMPLOYEE.TPS", {}, {{1, "UNNAMED", 43, 141}}},
        {"tps/Zuper.tps",
         {},
         {{2, "AUTHORS", 23, 155},
          {28, "DISCOUNT", 3, 55},
          {34, "EMPLOYEE", 42, 141},
          {80, "JOBS", 15, 55},
          {100, "PUBLISH", 18, 101},
          {121, "SALES", 21, 52},
          {145, "STORES", 6, 117},
          {154, "TITLES", 18, 339}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<TpsFile> file = OpenFixture(c.file, c.owner);
        // OpenFixture has already reported the failure, so the loop moves on and the other samples
        // are still checked.
        if (!file) continue;
        // This must stop the test on a mismatch, because the loop below indexes both lists with
        // the same position.
        ASSERT_EQ(file->tables().size(), c.tables.size());
        for (std::size_t i = 0; i < c.tables.size(); ++i) {
            const Table& table = file->tables()[i];
            SCOPED_TRACE(table.name);
            EXPECT_EQ(table.number, c.tables[i].number);
            EXPECT_EQ(table.name, c.tables[i].name);
            EXPECT_EQ(table.record_length, c.tables[i].record_length);
            EXPECT_EQ(table.row_count, c.tables[i].rows);
            // The count in the table description must match the rows a cursor really delivers, not
            // just the number the file records for itself.
            EXPECT_EQ(ReadRows(*file, table).size(), c.tables[i].rows);
            // The recorded count is optional, and wrapping the expected number makes a missing one
            // fail. CompletePageIssue-11.tps has no rows and must still give a recorded 0, not an
            // empty optional.
            EXPECT_EQ(table.recorded_row_count, std::optional<std::uint32_t>(c.tables[i].rows));
        }
    }
}

// The samples cover plain fields, arrays, groups and arrays of groups. A group is a field of its
// own, listed before its members and sharing its offset with the first of them: SMP:MIXED and
// SMP:GROUPTEXT both start at 47.
TEST(TpsReader, DescribesFieldsAsStored) {
    struct FieldFacts {
        const char* name;
        FieldType type;
        std::uint32_t offset;
        // Covers all elements of the field's own array: SMP:NUMBERS has two LONGs of 4 bytes, so
        // 8. For a member of a group array it covers one group element only, so ARR:ESubAArray has
        // 6 * 20 = 120 and not 240.
        std::uint32_t length;
        // The field's own array size, without the repeats of an enclosing group.
        std::uint32_t elements;
        const char* group;  // "" when the field is in no group
        // How many values a row holds for the field, counting the repeats of its group:
        // ARR:ESubAArray has 6 elements in each of 2 group elements, so 12, and ARR:ESubB has 1 *
        // 2 = 2.
        std::size_t values;
    };
    struct Case {
        const char* file;
        std::vector<FieldFacts> fields;
    } const cases[] = {
        {"tps/COMPREHENSIVE.TPS",
         {{"SMP:ID", FieldType::kLong, 0, 4, 1, "", 1},
          {"SMP:MOMENT", FieldType::kTime, 4, 4, 1, "", 1},
          {"SMP:AMOUNT", FieldType::kDecimal, 8, 7, 1, "", 1},
          {"SMP:FIXEDTEXT", FieldType::kString, 15, 8, 1, "", 1},
          {"SMP:CSTRINGTEXT", FieldType::kCString, 23, 8, 1, "", 1},
          {"SMP:PSTRINGTEXT", FieldType::kPString, 31, 8, 1, "", 1},
          {"SMP:NUMBERS", FieldType::kLong, 39, 8, 2, "", 2},
          {"SMP:MIXED", FieldType::kGroup, 47, 10, 1, "", 1},
          {"SMP:GROUPTEXT", FieldType::kString, 47, 4, 1, "SMP:MIXED", 1},
          {"SMP:GROUPNUMBER", FieldType::kLong, 51, 4, 1, "SMP:MIXED", 1},
          {"SMP:GROUPTAIL", FieldType::kString, 55, 2, 1, "SMP:MIXED", 1},
          {"SMP:BIGRECORD", FieldType::kString, 57, 1000, 1, "", 1},
          {"SMP:ALIASA", FieldType::kString, 1057, 4, 1, "", 1},
          {"SMP:ALIASB", FieldType::kString, 1061, 4, 1, "", 1}}},
        {"tps/array-of-groups.TPS",
         {{"ARR:A", FieldType::kString, 0, 20, 1, "", 1},
          {"ARR:BArray", FieldType::kString, 20, 120, 6, "", 6},
          {"ARR:CArray2_3", FieldType::kLong, 140, 24, 6, "", 6},
          {"ARR:DGroup", FieldType::kGroup, 164, 24, 1, "", 1},
          {"ARR:DSubA", FieldType::kLong, 164, 4, 1, "ARR:DGroup", 1},
          {"ARR:DSubB", FieldType::kString, 168, 20, 1, "ARR:DGroup", 1},
          {"ARR:EGroupArray", FieldType::kGroup, 188, 248, 2, "", 2},
          {"ARR:ESubAArray", FieldType::kString, 188, 120, 6, "ARR:EGroupArray", 12},
          {"ARR:ESubB", FieldType::kLong, 308, 4, 1, "ARR:EGroupArray", 2}}},
        {"tps/ORDERS.TPS",
         {{"ORD:CUSTNUMBER", FieldType::kLong, 0, 4, 1, "", 1},
          {"ORD:ORDERNUMBER", FieldType::kLong, 4, 4, 1, "", 1},
          {"ORD:INVOICEAMOUNT", FieldType::kDecimal, 8, 4, 1, "", 1},
          {"ORD:ORDERDATE", FieldType::kDate, 12, 4, 1, "", 1},
          {"ORD:ORDERNOTE", FieldType::kString, 16, 80, 1, "", 1}}},
        {"tps/EMPLOYEE.TPS",
         {{"EMP:EmpID", FieldType::kCString, 0, 10, 1, "", 1},
          {"EMP:Fname", FieldType::kCString, 10, 21, 1, "", 1},
          {"EMP:MInit", FieldType::kCString, 31, 2, 1, "", 1},
          {"EMP:Lname", FieldType::kCString, 33, 31, 1, "", 1},
          {"EMP:JobID", FieldType::kShort, 64, 2, 1, "", 1},
          {"EMP:Job_lvl", FieldType::kByte, 66, 1, 1, "", 1},
          {"EMP:PubID", FieldType::kCString, 67, 5, 1, "", 1},
          {"EMP:Hire_date", FieldType::kDate, 72, 4, 1, "", 1},
          {"EMP:PictureFile", FieldType::kString, 76, 65, 1, "", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<TpsFile> file = OpenFixture(c.file);
        if (!file) continue;
        const Table& table = file->tables().front();
        // Stops on a mismatch, since the loop indexes both lists. Comparing by position also fixes
        // the field order.
        ASSERT_EQ(table.fields.size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const Field& field = table.fields[i];
            const FieldFacts& want = c.fields[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(field.name, want.name);
            EXPECT_EQ(field.type, want.type);
            EXPECT_EQ(field.offset, want.offset);
            EXPECT_EQ(field.length, want.length);
            EXPECT_EQ(field.elements, want.elements);
            EXPECT_EQ(field.ValueCount(), want.values);
            // A field refers to its group by an optional index into the same fields list. An index
            // of 0 would be a real group, so the test is for presence, not for a nonzero value.
            const std::string group = field.group ? table.fields[*field.group].name : "";
            EXPECT_EQ(group, want.group);
        }
    }
}

// Offsets of array members are worked out, not stored, so they are checked at the edges: the first
// value, the last of the first group element, and values inside the second.
TEST(TpsReader, ReadsDecimalPlacesAndArrayStrides) {
    const std::optional<TpsFile> comprehensive = OpenFixture("tps/COMPREHENSIVE.TPS");
    ASSERT_TRUE(comprehensive);
    // The pointer leads into the table held by the opened file, so the file must stay alive while
    // it is used.
    const Field* amount = comprehensive->tables().front().FindField("SMP:AMOUNT");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->decimals, 2);
    // The field is no array, so the length of one element is the whole length of 7 bytes.
    EXPECT_EQ(amount->element_length, 7u);

    const std::optional<TpsFile> arrays = OpenFixture("tps/array-of-groups.TPS");
    ASSERT_TRUE(arrays);
    const Field* member = arrays->tables().front().FindField("ARR:ESubAArray");
    ASSERT_NE(member, nullptr);
    // Element 7 is the second group element's second string: 188 + 124 + 20.
    EXPECT_EQ(member->ValueOffset(0), 188u);
    // The last string of the first group element: 188 + 5 * 20 = 288.
    EXPECT_EQ(member->ValueOffset(5), 288u);
    EXPECT_EQ(member->ValueOffset(7), 332u);
    // The last string of the second group element, 188 + 124 + 5 * 20 = 412. The step between
    // group elements is 248 / 2 = 124, not 120, because ARR:ESubB takes 4 more bytes in each.
    EXPECT_EQ(member->ValueOffset(11), 412u);
}

// Key flags are compared as the raw byte. The direction belongs to each component and does not
// follow from that byte: CUS:KEYCOMPANY and SAL:ORDDATEKEY both have 0x05, yet only the second
// descends.
TEST(TpsReader, DescribesKeysAsStored) {
    struct Component {
        const char* field;
        bool descending;
    };
    struct Case {
        const char* file;
        const char* table;
        const char* key;
        std::uint8_t flags;
        // In key order, most significant first: EmpName_Key sorts by last name, then first name,
        // then initial.
        std::vector<Component> components;
    } const cases[] = {
        {"tps/COMPREHENSIVE.TPS", "UNNAMED", "SMP:BYID", 0x10, {{"SMP:ID", false}}},
        {"tps/CUSTOMER.TPS", "UNNAMED", "CUS:KEYCUSTNUMBER", 0x06, {{"CUS:CUSTNUMBER", false}}},
        {"tps/CUSTOMER.TPS", "UNNAMED", "CUS:KEYCOMPANY", 0x05, {{"CUS:COMPANY", false}}},
        {"tps/CUSTOMER.TPS", "UNNAMED", "CUS:KEYZIPCODE", 0x05, {{"CUS:ZIPCODE", false}}},
        {"tps/ORDERS.TPS", "UNNAMED", "KEYORDERNUMBER", 0x16, {{"ORD:ORDERNUMBER", false}}},
        {"tps/ORDERS.TPS", "UNNAMED", "KEYCUSTNUMBER", 0x07, {{"ORD:CUSTNUMBER", false}}},
        {"tps/table.tps", "UNNAMED", "CON1:KEYOUD", 0x07, {{"CON1:OUDNR", false}}},
        {"tps/table.tps", "UNNAMED", "CON1:KEYNEW", 0x07, {{"CON1:NEWNR", false}}},
        {"tps/EMPLOYEE.TPS", "UNNAMED", "EmpID_Key", 0x10, {{"EMP:EmpID", false}}},
        {"tps/EMPLOYEE.TPS",
         "UNNAMED",
         "EmpName_Key",
         0x01,
         {{"EMP:Lname", false}, {"EMP:Fname", false}, {"EMP:MInit", false}}},
        {"tps/EMPLOYEE.TPS", "UNNAMED", "DateKey", 0x07, {{"EMP:Hire_date", true}}},
        {"tps/SUPERFILE.TPS", "UNNAMED", "SBH:BYID", 0x10, {{"SBH:ID", false}}},
        {"tps/SUPERFILE.TPS", "DETAIL", "SDT:BYID", 0x10, {{"SDT:ID", false}}},
        {"tps/Zuper.tps",
         "SALES",
         "SAL:SALES_KEY",
         0x10,
         {{"SAL:STOREID", false}, {"SAL:ORD_NUM", false}, {"SAL:TITLEID", false}}},
        {"tps/Zuper.tps", "SALES", "SAL:ORDDATEKEY", 0x05, {{"SAL:ORD_DATE", true}}},
        {"tps/CompletePageIssue-11.tps", "UNNAMED", "PRE:KEYID", 0x16, {{"PRE:ID", false}}},
        {"tps/CompletePageIssue-11.tps",
         "UNNAMED",
         "PRE:KEYREPEATING",
         0x06,
         {{"PRE:REPETTYPE", false},
          {"PRE:BEGINDATE", false},
          {"PRE:BEGINTIME", false},
          {"PRE:ID", false}}},
    };
    for (const Case& c : cases) {
        // The key is part of the trace because several cases use the same file.
        SCOPED_TRACE(std::string(c.file) + " " + c.key);
        const std::optional<TpsFile> file = OpenFixture(c.file);
        if (!file) continue;
        const Table* table = file->FindTable(c.table);
        ASSERT_NE(table, nullptr);
        // Keys are looked up by exact name here, so a change in the case of a stored name fails
        // the test.
        const Key* key = nullptr;
        for (const Key& candidate : table->keys) {
            if (candidate.name == c.key) key = &candidate;
        }
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->flags, c.flags);
        // Must hold before the loop, which indexes both component lists.
        ASSERT_EQ(key->components.size(), c.components.size());
        for (std::size_t i = 0; i < c.components.size(); ++i) {
            const KeyComponent& component = key->components[i];
            // A component names its field twice: field is an index into the table's list,
            // field_number the number stored in the file. This line checks the index and the next
            // one that both lead to the same field.
            EXPECT_EQ(table->fields[component.field].name, c.components[i].field);
            EXPECT_EQ(table->fields[component.field].number, component.field_number);
            EXPECT_EQ(component.descending(), c.components[i].descending);
        }
    }
}

// The expected order is not alphabetical, as DateKey comes last, so a reader that sorted keys by
// name would fail here.
TEST(TpsReader, ListsKeysInDefinitionOrder) {
    const std::optional<TpsFile> file = OpenFixture("tps/EMPLOYEE.TPS");
    ASSERT_TRUE(file);
    std::vector<std::string> names;
    for (const Key& key : file->tables().front().keys) names.push_back(key.name);
    EXPECT_EQ(names, (std::vector<std::string>{"EmpID_Key", "EmpName_Key", "JobID_Key", "PubID_Key",
                                               "DateKey"}));
}

// MEMOs and BLOBs share one list, apart from the fields. A table without them must give an empty
// list, which the ORDERS.TPS case checks.
TEST(TpsReader, DescribesMemosAndBlobs) {
    struct MemoFacts {
        const char* name;
        bool blob;
        // The size given by the definition, not that of a row's text: SMP:LARGEMEMO says 16384,
        // while the first row holds 12000 characters. For the BLOBs here it is 0.
        std::uint16_t length;
        std::uint16_t flags;
    };
    struct Case {
        const char* file;
        std::vector<MemoFacts> memos;
    } const cases[] = {
        {"tps/COMPREHENSIVE.TPS",
         {{"SMP:LARGEMEMO", false, 16384, 0x01}, {"SMP:LARGEBLOB", true, 0, 0x07}}},
        {"tps/UNNAMED.TPS", {{"UNNAMED:SMALLBLOB", true, 0, 0x07}}},
        {"tps/table-with-memos.tps",
         {{"FIR:AdditionalNotes", false, 2048, 0}, {"FIR:Notes", false, 1024, 0}}},
        {"tps/ORDERS.TPS", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<TpsFile> file = OpenFixture(c.file);
        if (!file) continue;
        const Table& table = file->tables().front();
        // Stops before the loop indexes both lists; for a table without memos this is the whole
        // check.
        ASSERT_EQ(table.memos.size(), c.memos.size());
        for (std::size_t i = 0; i < c.memos.size(); ++i) {
            EXPECT_EQ(table.memos[i].name, c.memos[i].name);
            EXPECT_EQ(table.memos[i].is_blob(), c.memos[i].blob);
            EXPECT_EQ(table.memos[i].length, c.memos[i].length);
            EXPECT_EQ(table.memos[i].flags, c.memos[i].flags);
        }
    }
}

// The two rows of the sample that holds every kind of value, as its generator wrote them.
void ExpectComprehensiveRows(const TpsFile& file) {
    const std::vector<Row> rows = ReadRows(file, file.tables().front());
    // A failed ASSERT leaves only this helper, not the test that called it. The tests that use it
    // call it last, so nothing runs on after a failure.
    ASSERT_EQ(rows.size(), 2u);
    // Record numbers are the file's own and need not start at 1. The first row here is record 2,
    // which is also how the damage tests expect errors to name it.
    EXPECT_EQ(rows[0].record_number(), 2u);
    EXPECT_EQ(rows[1].record_number(), 3u);

    // One field element with its expected value in each row. Value is a variant, so equality also
    // demands the same kind: the second row's SMP:MOMENT must be NoTime and not a Time of zero.
    struct Case {
        const char* field;
        // Position within the field's values, 0 for a field that is no array.
        std::size_t element;
        Value first;
        Value second;
    } const cases[] = {
        {"SMP:ID", 0, Int(1), Int(2)},
        {"SMP:MOMENT", 0, TimeOf(11, 7, 13, 42), NoTime{}},
        {"SMP:AMOUNT", 0, DecimalOf("0.12"), DecimalOf("0.00")},
        {"SMP:FIXEDTEXT", 0, Text("AB      "), Text("MIDNIGHT")},
        {"SMP:CSTRINGTEXT", 0, Text("CString"), Text("C2")},
        {"SMP:PSTRINGTEXT", 0, Text("Pascal"), Text("P2")},
        {"SMP:NUMBERS", 0, Int(0x11223344), Int(0)},
        {"SMP:NUMBERS", 1, Int(0x55667788), Int(0)},
        {"SMP:GROUPTEXT", 0, Text("G1  "), Text("G2  ")},
        {"SMP:GROUPNUMBER", 0, Int(0x01020304), Int(0x0A0B0C0D)},
        {"SMP:GROUPTAIL", 0, Text(std::string("\0Z", 2)), Text(std::string("Q\0", 2))},
        {"SMP:BIGRECORD", 0, Padded("X", 1000), Padded("Y", 1000)},
        {"SMP:ALIASA", 0, Text("ONE "), Text("AAA ")},
        {"SMP:ALIASB", 0, Text("TWO "), Text("BBB ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "[" + std::to_string(c.element) + "]");
        // When a read fails, Get reports it and returns an empty Bytes, so the loop goes on with
        // the next case.
        EXPECT_EQ(Get(rows[0], c.field, c.element), c.first);
        EXPECT_EQ(Get(rows[1], c.field, c.element), c.second);
    }

    // The stored bytes behind the values: the time's packed form, and the stale leftovers
    // after the terminator of the CSTRING and after the counted characters of the PSTRING.
    EXPECT_EQ(rows[0].image().substr(4, 4), "\x2A\x0D\x07\x0B");
    // One byte for each part, hours highest: 11, 7, 13 and 42 are 0x0B, 0x07, 0x0D and 0x2A. The
    // file stores the number lowest byte first, hence the reversed order in the check above.
    EXPECT_EQ(std::get<Time>(Get(rows[0], "SMP:MOMENT")).Stored(), 0x0B070D2Au);
    // Four zero bytes are what the reader gives as NoTime.
    EXPECT_EQ(rows[1].image().substr(4, 4), std::string(4, '\0'));
    // The explicit length of 8 keeps the bytes after the first zero. "CString" was overwritten by
    // "C2" and a terminator, which leaves "ring" behind, and the value must stop at the
    // terminator.
    EXPECT_EQ(rows[1].image().substr(23, 8), std::string("C2\0ring\0", 8));
    // Here the first byte counts the characters: 2, so the value is "P2" and the old "scal" is
    // ignored.
    EXPECT_EQ(rows[1].image().substr(31, 8), std::string("\x02P2scal\0", 8));
    // The group's value is its bytes: the members' bytes back to back.
    EXPECT_EQ(Get(rows[0], "SMP:MIXED"), BytesOf(std::string("G1  \x04\x03\x02\x01\0Z", 10)));

    // Rebuilds the expected text by rule. It starts at B, since i is 1 at first, and comes round
    // to A when i reaches 26.
    std::string memo;
    for (int i = 1; i <= 12000; ++i) memo += static_cast<char>('A' + i % 26);
    // The bytes run 1, 2, ... 250, 0 and then start again. 251 shares no factor with 256, so data
    // moved by one 256-byte step would differ at every position and the comparison would notice
    // it.
    std::string blob;
    for (int i = 1; i <= 40000; ++i) blob += static_cast<char>(i % 251);
    EXPECT_EQ(Get(rows[0], "SMP:LARGEMEMO"), Text(memo));
    EXPECT_EQ(Get(rows[0], "SMP:LARGEBLOB"), BytesOf(blob));
    // A memo or BLOB with nothing in it is an empty value of its own kind, not an error.
    EXPECT_EQ(Get(rows[1], "SMP:LARGEMEMO"), Text(""));
    EXPECT_EQ(Get(rows[1], "SMP:LARGEBLOB"), BytesOf(""));
}

TEST(TpsReader, DecodesEveryKindOfValueOfTheGeneratedSample) {
    const std::optional<TpsFile> file = OpenFixture("tps/COMPREHENSIVE.TPS");
    ASSERT_TRUE(file);
    ExpectComprehensiveRows(*file);
}

// The expected rows are the same as for the plain sample, including the stale bytes after short
// strings, so decryption has to restore the records exactly.
TEST(TpsReader, DecryptsWithTheOwnerToTheSameRows) {
    const std::optional<TpsFile> file = OpenFixture("tps/ENCRYPTED.TPS", "sample-owner");
    ASSERT_TRUE(file);
    ExpectComprehensiveRows(*file);
}

// Spot checks across many files; fields that a case leaves out are not looked at. The text fields
// show two rules: a CSTRING ends at its terminator, as in "Paolo", while a STRING keeps its
// blanks, so EMP:PictureFile is padded to 65.
TEST(TpsReader, DecodesSampleRows) {
    struct Case {
        const char* file;
        const char* table;
        // Position in reading order, counted from 0 within the table.
        std::size_t row;
        // The record number the row must have, or 0 to leave it unchecked. It is not tied to the
        // position: the first row of CUSTOMER.TPS is record 16.
        std::uint32_t record_number;
        // The kind of each expected value matters too: COW:DATUM must come back as the plain
        // number 73967, not as a date.
        std::vector<std::pair<const char*, Value>> values;
    } const cases[] = {
        {"tps/ORDERS.TPS",
         "UNNAMED",
         0,
         0,
         {{"ORD:CUSTNUMBER", Int(1)},
          {"ORD:ORDERNUMBER", Int(1)},
          {"ORD:INVOICEAMOUNT", DecimalOf("660.20")},
          {"ORD:ORDERDATE", DateOf(1997, 12, 2)},
          {"ORD:ORDERNOTE", Padded("On credit hold", 80)}}},
        {"tps/ORDERS.TPS",
         "UNNAMED",
         1,
         0,
         {{"ORD:INVOICEAMOUNT", DecimalOf("3.00")},
          {"ORD:ORDERDATE", DateOf(1997, 12, 3)},
          {"ORD:ORDERNOTE", Padded("New Order", 80)}}},
        {"tps/CUSTOMER.TPS",
         "UNNAMED",
         0,
         16,
         {{"CUS:CUSTNUMBER", Int(1)},
          {"CUS:COMPANY", Padded("Technology Today", 20)},
          {"CUS:FIRSTNAME", Padded("William", 20)},
          {"CUS:LASTNAME", Padded("Fast", 20)},
          {"CUS:ADDRESS", Padded("1000 Capitol Avenue", 20)},
          {"CUS:CITY", Padded("Chicago", 20)},
          {"CUS:STATE", Text("SC")},
          {"CUS:ZIPCODE", Int(33000)}}},
        {"tps/EMPLOYEE.TPS",
         "UNNAMED",
         0,
         0,
         {{"EMP:EmpID", Text("PMA42628M")},
          {"EMP:Fname", Text("Paolo")},
          {"EMP:MInit", Text("M")},
          {"EMP:Lname", Text("Accorti")},
          {"EMP:JobID", Int(13)},
          {"EMP:Job_lvl", Int(35)},
          {"EMP:PubID", Text("0877")},
          {"EMP:Hire_date", DateOf(1992, 8, 27)},
          {"EMP:PictureFile", Padded("erict.jpg", 65)}}},
        {"tps/table.tps", "UNNAMED", 0, 2, {{"CON1:OUDNR", Int(1)}, {"CON1:NEWNR", Int(1)}}},
        {"tps/table-with-time.TPS",
         "UNNAMED",
         0,
         0,
         {{"TIM:ClockIn", TimeOf(6, 23, 15, 0)}, {"TIM:ClockOut", TimeOf(12, 59, 59, 0)}}},
        {"tps/not-encrypted.tps",
         "UNNAMED",
         0,
         2,
         {{"COW:DATUM", Int(73967)},
          {"COW:TIJD", NoTime{}},
          {"COW:WERKNMR", Int(60)},
          {"COW:SRTRAPPORT", Text("o")}}},
        {"tps/UNNAMED.TPS",
         "UNNAMED",
         0,
         0,
         {{"UNNAMED:ID", Int(1)},
          {"UNNAMED:VALUE", Padded("fallback", 12)},
          {"UNNAMED:SMALLBLOB", BytesOf("\xAA\x55")}}},
        {"tps/SUPERFILE.TPS",
         "UNNAMED",
         0,
         2,
         {{"SBH:ID", Int(1)}, {"SBH:NAME", Padded("base row", 20)}}},
        {"tps/SUPERFILE.TPS",
         "DETAIL",
         0,
         4,
         {{"SDT:ID", Int(10)}, {"SDT:PARENTID", Int(1)}, {"SDT:TEXT", Padded("detail row", 20)}}},
        {"tps/array-of-groups.TPS",
         "UNNAMED",
         0,
         0,
         {{"ARR:A", Padded("Hello world!", 20)},
          {"ARR:DSubA", Int(123456)},
          {"ARR:DSubB", Padded("Field B in Group D", 20)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table + " row " + std::to_string(c.row));
        const std::optional<TpsFile> file = OpenFixture(c.file);
        if (!file) continue;
        const Table* table = file->FindTable(c.table);
        ASSERT_NE(table, nullptr);
        const std::vector<Row> rows = ReadRows(*file, *table);
        // Guards the indexing below, so a table with too few rows fails cleanly.
        ASSERT_LT(c.row, rows.size());
        // With 0 meaning unchecked, a case cannot ask for record number 0.
        if (c.record_number != 0) {
            EXPECT_EQ(rows[c.row].record_number(), c.record_number);
        }
        // Only element 0 of each field is read, by the default argument of Get.
        for (const auto& [field, value] : c.values) {
            SCOPED_TRACE(field);
            EXPECT_EQ(Get(rows[c.row], field), value);
        }
    }
}

// A field inside an array of groups is read with one running index: all its elements in the first
// group element, then all those in the second.
TEST(TpsReader, DecodesArraysAndArraysOfGroups) {
    const std::optional<TpsFile> file = OpenFixture("tps/array-of-groups.TPS");
    ASSERT_TRUE(file);
    const std::vector<Row> rows = ReadRows(*file, file->tables().front());
    ASSERT_EQ(rows.size(), 1u);
    const Row& row = rows[0];
    const char* const ordinals[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth"};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Get(row, "ARR:BArray", i), Padded(ordinals[i], 20));
        // The field's six LONGs hold 1 to 6 in stored order and are addressed by one index from 0
        // to 5, with no separate index for each dimension.
        EXPECT_EQ(Get(row, "ARR:CArray2_3", i), Int(static_cast<std::int64_t>(i + 1)));
        // Indexes 0 to 5 are the strings of the first group element; the check after this one adds
        // 6 to reach the same strings in the second.
        EXPECT_EQ(Get(row, "ARR:ESubAArray", i), Padded("ESubA " + std::to_string(i + 1), 20));
        // The second element of the group array is blank.
        EXPECT_EQ(Get(row, "ARR:ESubAArray", 6 + i), Padded("", 20));
    }
    EXPECT_EQ(Get(row, "ARR:ESubB", 0), Int(987654));
    // The blank group element is filled with spaces, also where it holds a LONG. Four bytes of
    // 0x20 read as 0x20202020, and the reader must return that number as stored, not turn it into
    // 0 or an error.
    EXPECT_EQ(Get(row, "ARR:ESubB", 1), Int(0x20202020));
}

// The rows have both memos, none, or only one, so a memo given to the wrong row or under the wrong
// name shows up. A missing note reads as empty text.
TEST(TpsReader, AttachesEachRowsOwnMemos) {
    const std::optional<TpsFile> file = OpenFixture("tps/table-with-memos.tps");
    ASSERT_TRUE(file);
    const std::vector<Row> rows = ReadRows(*file, file->tables().front());
    struct Case {
        const char* name;
        Value date;
        const char* notes;
        const char* additional;
    } const cases[] = {
        {"Joe Smith", DateOf(2016, 2, 9), "Joe is a great guy to work with.",
         "He also likes sushi."},
        {"Jane Jones", DateOf(2019, 8, 22), "Jane knows how to make a great pot of coffee.",
         "She doesn't like sushi as much as Joe."},
        {"John NoNotes", DateOf(2019, 10, 7), "", ""},
        {"Jimmy OneNote", DateOf(2013, 3, 14), "", "Has a strange last name."},
    };
    // Both lists are indexed in the loop, so their sizes must match first.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Get(rows[i], "FIR:Name"), Padded(cases[i].name, 64));
        EXPECT_EQ(Get(rows[i], "FIR:Date"), cases[i].date);
        // Memos are read by name with the same call as fields.
        EXPECT_EQ(Get(rows[i], "FIR:Notes"), Text(cases[i].notes));
        EXPECT_EQ(Get(rows[i], "FIR:AdditionalNotes"), Text(cases[i].additional));
    }
}

// The rows lie spread over many pages, so this checks that the pages are followed in order with no
// row lost or repeated.
TEST(TpsReader, ReadsTenThousandRowsInRecordNumberOrder) {
    const std::optional<TpsFile> file = OpenFixture("tps/BATCH10001.TPS");
    ASSERT_TRUE(file);
    const std::vector<Row> rows = ReadRows(*file, file->tables().front());
    ASSERT_EQ(rows.size(), 10001u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // IDs start at 1 and record numbers at 2, so position i holds ID i + 1 in record i + 2.
        // The last row, i = 10000, is ID 10001 in record 10002.
        const auto id = static_cast<std::int64_t>(i + 1);
        // A failed Get gives an empty Bytes, which equals neither expected value, so read errors
        // land in this branch as well.
        if (rows[i].record_number() != i + 2 || Get(rows[i], "BAT:ID") != Int(id) ||
            Get(rows[i], "BAT:VALUE") != Padded("row " + std::to_string(id), 16)) {
            ADD_FAILURE() << "row " << id << " is wrong";
            // One report is enough: after a lost row, all later ones would be wrong too.
            break;
        }
    }
}

// A missing or wrong owner must give kInvalidArgument and not kCorrupt, so that a caller can tell
// a file that needs another owner from a damaged one. Owners are case-sensitive: "Sample-owner"
// does not open the file of "sample-owner".
TEST(TpsReader, EncryptedFilesNeedTheirOwner) {
    struct Case {
        const char* name;
        const char* file;
        // No value means that no owner was given. That differs from an empty owner, which is tried
        // and refused like other wrong ones.
        std::optional<std::string_view> owner;
    } const cases[] = {
        {"no owner", "tps/ENCRYPTED.TPS", {}},
        {"wrong owner", "tps/ENCRYPTED.TPS", "Sample-owner"},
        {"empty owner", "tps/ENCRYPTED.TPS", ""},
        {"owner of another file", "tps/encrypted-a.tps", "sample-owner"},
        {"no owner, other file", "tps/encrypted-a.tps", {}},
        {"wrong owner, superfile", "tps-unlabelled/Zuper_owner_Password.tps", "password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Result<TpsFile> file =
            TpsFile::Open(tps_test::FixturePath(c.file), c.owner);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.status().kind(), platform::StatusKind::kInvalidArgument);
        EXPECT_EQ(file.status().path(), tps_test::FixturePath(c.file));
        // The condition asks whether an owner is present, not whether it has text. So the empty
        // owner expects the "does not decrypt" message, and only the cases without an owner expect
        // "encrypted".
        EXPECT_NE(file.status().message().find(c.owner ? "owner does not decrypt" : "encrypted"),
                  std::string::npos)
            << file.status().message();
    }
}

// Tables are paired by position and checked by name, not by number, since the twins may differ
// there: the table is number 1 in not-encrypted.tps and 2 in encrypted-a.tps.
TEST(TpsReader, EncryptedTwinsHoldTheSameRows) {
    struct Case {
        const char* plain;
        const char* encrypted;
        const char* owner;
    } const cases[] = {
        {"tps/not-encrypted.tps", "tps/encrypted-a.tps", "a"},
        {"tps/Zuper.tps", "tps-unlabelled/Zuper_owner_Password.tps", "Password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encrypted);
        const std::optional<TpsFile> plain = OpenFixture(c.plain);
        const std::optional<TpsFile> encrypted = OpenFixture(c.encrypted, c.owner);
        // OpenFixture has already recorded the failure of whichever file did not open.
        if (!plain || !encrypted) continue;
        ASSERT_EQ(plain->tables().size(), encrypted->tables().size());
        for (std::size_t t = 0; t < plain->tables().size(); ++t) {
            const Table& table = plain->tables()[t];
            SCOPED_TRACE(table.name);
            EXPECT_EQ(encrypted->tables()[t].name, table.name);
            const std::vector<Row> plain_rows = ReadRows(*plain, table);
            // Each file must be given its own Table: a cursor refuses one that belongs to another
            // object, even with equal contents.
            const std::vector<Row> encrypted_rows = ReadRows(*encrypted, encrypted->tables()[t]);
            ASSERT_EQ(plain_rows.size(), encrypted_rows.size());
            for (std::size_t r = 0; r < plain_rows.size(); ++r) {
                // Compares the stored record bytes, which is stricter than comparing decoded
                // values, as it includes the bytes after the end of short strings.
                EXPECT_EQ(plain_rows[r].image(), encrypted_rows[r].image()) << "row " << r;
            }
        }
    }
}

// The contents of these files are not known, so the test can only ask that the counts agree and
// that everything in them decodes.
TEST(TpsReader, ReadsFilesItWasNotTunedTo) {
    for (const tps_test::UnlabelledFile& c : tps_test::kUnlabelledFiles) {
        SCOPED_TRACE(c.file);
        const std::optional<TpsFile> file = OpenFixture(c.file, c.owner);
        if (!file) continue;
        EXPECT_FALSE(file->tables().empty());
        for (const Table& table : file->tables()) {
            SCOPED_TRACE(table.name);
            // The count the file records for itself is the oracle.
            ASSERT_TRUE(table.recorded_row_count.has_value());
            // ReadRows also fails the test when the cursor ends with an error, so a short result
            // is not taken for the end of the table.
            const std::vector<Row> rows = ReadRows(*file, table);
            EXPECT_EQ(rows.size(), *table.recorded_row_count);
            EXPECT_EQ(table.row_count, *table.recorded_row_count);
            for (const Row& row : rows) {
                // Each record must be rebuilt to its full defined length; field offsets are only
                // valid within it.
                EXPECT_EQ(row.image().size(), table.record_length);
                for (const Field& field : table.fields) {
                    // ValueCount includes the repeats of an enclosing group, so this reaches every
                    // element that can be read.
                    for (std::size_t i = 0; i < field.ValueCount(); ++i) {
                        EXPECT_TRUE(row.Get(field, i).ok()) << field.name;
                    }
                }
                // Memos are not in the fields list, so they need a loop of their own.
                for (const Memo& memo : table.memos) EXPECT_TRUE(row.Get(memo).ok());
            }
        }
    }
}

// Only case is ignored. The rest of a name must match in full: "DETAILS" does not find DETAIL, and
// a field is not found without its prefix.
TEST(TpsReader, FindsTablesAndFieldsIgnoringCase) {
    const std::optional<TpsFile> file = OpenFixture("tps/SUPERFILE.TPS");
    ASSERT_TRUE(file);
    const Table* detail = file->FindTable("detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->number, 3u);
    EXPECT_EQ(file->FindTable("DETAILS"), nullptr);
    ASSERT_NE(detail->FindField("sdt:parentid"), nullptr);
    // The result carries the name as the file spells it, not as the caller typed it.
    EXPECT_EQ(detail->FindField("sdt:parentid")->name, "SDT:PARENTID");
    EXPECT_EQ(detail->FindField("PARENTID"), nullptr);

    const std::vector<Row> rows = ReadRows(*file, *detail);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Get(rows[0], "Sdt:ParentId"), Int(1));
    // An unknown name gives kNotFound, unlike a Field of the wrong table, which gives
    // kInvalidArgument.
    EXPECT_EQ(rows[0].Get("SDT:MISSING").status().kind(), platform::StatusKind::kNotFound);
}

// A Field or Table passed by reference must be one of the file's own objects. The offsets of
// another table's field would otherwise be applied to the wrong record.
TEST(TpsReader, RefusesFieldsOfAnotherTableAndElementsOutOfRange) {
    const std::optional<TpsFile> file = OpenFixture("tps/SUPERFILE.TPS");
    ASSERT_TRUE(file);
    const Table& base = file->tables()[0];
    const Table& detail = file->tables()[1];
    const std::vector<Row> rows = ReadRows(*file, detail);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Get(base.fields[0]).status().kind(), platform::StatusKind::kInvalidArgument);
    // SDT:ID holds one value, so 0 is its only valid element and 1 is already out of range.
    EXPECT_EQ(rows[0].Get(detail.fields[0], 1).status().kind(),
              platform::StatusKind::kInvalidArgument);
    EXPECT_TRUE(rows[0].Get(detail.fields[0], 0).ok());

    // The copy has the same names, numbers and offsets as the original, so only the identity of
    // the object can tell them apart.
    const Table copy = detail;  // a field of a copy is not one of the file's
    EXPECT_EQ(rows[0].Get(copy.fields[0]).status().kind(), platform::StatusKind::kInvalidArgument);
    // Rows has no way to return an error itself. A refused table shows as a cursor whose first
    // Next is false, so callers must check status() after the loop, or they would take the refusal
    // for an empty table.
    RowCursor foreign = file->Rows(copy);
    EXPECT_FALSE(foreign.Next());
    EXPECT_EQ(foreign.status().kind(), platform::StatusKind::kInvalidArgument);
}

// The second argument of FromBytes is the name that errors report in place of a path.
TEST(TpsReader, ReadsTheSameFromMemoryAsFromDisk) {
    platform::Result<TpsFile> file =
        TpsFile::FromBytes(ReadFixture("tps/COMPREHENSIVE.TPS"), "in memory");
    ASSERT_TRUE(file.ok()) << file.status().ToString();
    ExpectComprehensiveRows(*file);
}

// A file that cannot be reached must not be reported as damaged. A path that runs through a file
// counts as not found, like a missing one, while a folder exists but cannot be read and gives
// kIoError.
TEST(TpsReader, ReportsAFileItCannotRead) {
    struct Case {
        const char* name;
        std::string path;
        platform::StatusKind kind;
    } const cases[] = {
        {"a missing file", tps_test::FixturePath("tps/NONE.TPS"), platform::StatusKind::kNotFound},
        {"a file taken for a folder", tps_test::FixturePath("tps/COMPREHENSIVE.TPS") + "/X.TPS",
         platform::StatusKind::kNotFound},
        {"a folder", tps_test::FixturePath("tps"), platform::StatusKind::kIoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Result<TpsFile> file = TpsFile::Open(c.path);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.status().kind(), c.kind) << file.status().ToString();
        // The path comes back exactly as the caller passed it.
        EXPECT_EQ(file.status().path(), c.path);
    }
}

// The check sees bytes only and takes no owner, yet it must also recognise encrypted files. It
// needs the first 512 bytes: the same sample cut to 511 is refused.
TEST(LooksLikeTopSpeed, TellsTopSpeedHeadersFromOtherBytes) {
    // The length of 16 keeps the zero byte that ends the SQLite signature.
    std::string sqlite("SQLite format 3\0", 16);
    sqlite.resize(4096, '\0');
    // SQLite stores the page size at offset 16, high byte first, so 0x10 followed by the zero
    // already there is 0x1000 = 4096.
    sqlite[16] = 0x10;  // page size 4096
    std::string random_bytes;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 512; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Takes the top byte, because the low bits of such a generator repeat after short cycles.
        random_bytes += static_cast<char>(seed >> 24);
    }
    // Grown to at least 512 bytes, so the text is refused for its contents and not for being too
    // short.
    std::string text;
    while (text.size() < 512) text += "path,size,date,time\r\nC:\\PROY\\VENTAS.APP,1024,1,2\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    } const cases[] = {
        {"plain file", ReadFixture("tps/COMPREHENSIVE.TPS"), true},
        {"plain superfile", ReadFixture("tps/Zuper.tps"), true},
        {"encrypted file", ReadFixture("tps/ENCRYPTED.TPS"), true},
        {"small encrypted file", ReadFixture("tps/encrypted-a.tps"), true},
        {"encrypted superfile", ReadFixture("tps-unlabelled/Zuper_owner_Password.tps"), true},
        {"only the first 512 bytes", ReadFixture("tps/ENCRYPTED.TPS").substr(0, 512), true},
        {"511 bytes are too few", ReadFixture("tps/COMPREHENSIVE.TPS").substr(0, 511), false},
        {"sqlite database", sqlite, false},
        {"zeros", std::string(512, '\0'), false},
        {"random bytes", random_bytes, false},
        {"text", text, false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LooksLikeTopSpeed(c.bytes), c.expected);
    }
}

// Samples of many sizes and table layouts, each judged by its first 512 bytes alone, as a caller
// would do that has not read the whole file.
TEST(LooksLikeTopSpeed, AgreesWithEverySample) {
    for (const char* name :
         {"tps/BATCH10001.TPS", "tps/CUSTOMER.TPS", "tps/CompletePageIssue-11.tps",
          "tps/EMPLOYEE.TPS", "tps/ORDERS.TPS", "tps/SUPERFILE.TPS", "tps/UNNAMED.TPS",
          "tps/array-of-groups.TPS", "tps/not-encrypted.tps", "tps/table-with-memos.tps",
          "tps/table-with-time.TPS", "tps/table.tps", "tps-unlabelled/INVHIST.TPS",
          "tps-unlabelled/Zipcodes.tps"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LooksLikeTopSpeed(ReadFixture(name).substr(0, 512)));
    }
}

}  // namespace
}  // namespace catalogue::tps
