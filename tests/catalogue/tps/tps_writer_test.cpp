// The test-only TopSpeed writer, checked by reading back what it writes and by comparing its
// records with those of files the original driver wrote; and, through it, the decoding of
// the value types no sample holds.
#include "support/tps_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/tps/tps_internal.h"
#include "support/temp_working_folder.h"
#include "tps_fixtures.h"

namespace catalogue::tps {
namespace {

using namespace std::string_literals;
using testing_support::TempWorkingFolder;
using testing_support::TpsFieldSpec;
using testing_support::TpsKeySpec;
using testing_support::TpsTableSpec;
using tps_test::Get;

// Every record of a file in tree order, as (key, value), and how many leaves are compressed.
struct FileRecords {
    // Key and value are owned copies, so the result outlives both the file bytes and the page they
    // were cut from.
    std::vector<std::pair<std::string, std::string>> records;
    std::size_t leaves = 0;
    std::size_t compressed_leaves = 0;
};

// Walks the file with the reader's own internals: the header gives the page source, the page
// source gives the leaves, and each leaf gives its records. A failure is reported with EXPECT
// because ASSERT cannot be used in a function that returns a value; the early returns then hand
// back an empty result before a failed one is dereferenced.
FileRecords RecordsOf(const std::string& bytes) {
    FileRecords out;
    const std::string path = "written";
    const platform::Result<internal::FileHeader> header = internal::ReadHeader(bytes, path);
    EXPECT_TRUE(header.ok()) << header.status().ToString();
    if (!header.ok()) return out;
    const internal::PageSource source{bytes, *header, path};
    const platform::Result<std::vector<std::uint64_t>> leaves = internal::FindLeaves(source);
    EXPECT_TRUE(leaves.ok()) << leaves.status().ToString();
    if (!leaves.ok()) return out;
    for (const std::uint64_t leaf : *leaves) {
        internal::PageRecords page;
        EXPECT_TRUE(internal::ReadLeaf(source, leaf, page).ok());
        for (const auto& span : page.records) {
            const std::string_view payload = page.Payload(span);
            // A payload is the key followed directly by the value, so key_length is the only
            // boundary between them.
            out.records.emplace_back(payload.substr(0, span.key_length),
                                     payload.substr(span.key_length));
        }
        ++out.leaves;
        // The leaf header holds two 16-bit sizes side by side, at bytes 4 and 6. They are equal
        // when the page is stored as it is, so a difference marks a compressed leaf.
        if (internal::Le16(bytes, leaf + 4) != internal::Le16(bytes, leaf + 6)) {
            ++out.compressed_leaves;
        }
    }
    return out;
}

// The table of a sample file as the writer's input: its definition and record images.
TpsTableSpec SpecOf(const TpsFile& file, const Table& table, std::uint32_t first_record) {
    // The first record number comes from the caller, and the spec carries only that one number for
    // the whole table. The casts narrow to the 16-bit widths that the spec uses.
    TpsTableSpec spec;
    spec.name = table.name;
    spec.number = table.number;
    spec.record_length = static_cast<std::uint16_t>(table.record_length);
    spec.first_record_number = first_record;
    for (const Field& field : table.fields) {
        spec.fields.push_back({field.name, field.type, static_cast<std::uint16_t>(field.offset),
                               static_cast<std::uint16_t>(field.length),
                               static_cast<std::uint16_t>(field.elements), field.decimals});
    }
    for (const Key& key : table.keys) {
        TpsKeySpec key_spec{key.name, key.flags, {}};
        for (const KeyComponent& component : key.components) {
            // The reader identifies a component by its index in table.fields and the writer by
            // field name, so the index is resolved here.
            key_spec.components.push_back(
                {table.fields[component.field].name, component.descending()});
        }
        spec.keys.push_back(key_spec);
    }
    for (const Row& row : tps_test::ReadRows(file, table)) {
        // Takes the raw record image rather than decoded values, so bytes that decoding would
        // drop, such as those after a CSTRING's terminator, reach the writer too.
        spec.rows.emplace_back(row.image());
    }
    return spec;
}

// Round trip against real files: each sample is read, rebuilt through SpecOf and BuildTpsFile, and
// both versions are flattened by RecordsOf. Comparing records rather than file bytes leaves the
// page layout out of the comparison.
TEST(TpsWriter, WritesTheSameRecordsAsTheOriginalDriver) {
    struct Case {
        const char* file;
        // Has to match the number of the sample's first record, since record numbers are part of
        // what is compared.
        std::uint32_t first_record;
    } const cases[] = {
        {"tps/CUSTOMER.TPS", 16},  // LONG and NOCASE STRING keys, with and without DUP
        {"tps/ORDERS.TPS", 2},     // DECIMAL and DATE fields; a PRIMARY key
        {"tps/table.tps", 2},      // SHORT keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<TpsFile> original = tps_test::OpenFixture(c.file);
        // A sample that did not open is passed over, and the remaining ones are still compared.
        if (!original) continue;
        // Only the first table is rebuilt, while the expected list holds every record of the
        // sample. The counts can therefore agree only for a sample whose records all belong to
        // that table.
        const std::string written = testing_support::BuildTpsFile(
            SpecOf(*original, original->tables().front(), c.first_record));
        std::vector<std::pair<std::string, std::string>> expected =
            RecordsOf(tps_test::ReadFixture(c.file)).records;
        // The driver's character tables (kind 0xFB) are the one record the writer leaves out.
        std::erase_if(expected, [](const auto& record) {
            // A key starts with four bytes of table number, so byte 4 is the record kind. The cast
            // is needed because a signed char holding 0xFB would compare as -5.
            return record.first.size() == 6 && static_cast<std::uint8_t>(record.first[4]) == 0xFB;
        });
        const std::vector<std::pair<std::string, std::string>> actual = RecordsOf(written).records;
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i], expected[i]) << "record " << i;
        }
    }
}

// The older history of earlier installations, in its original layout.
TpsTableSpec HistoryTable() {
    // The fields lie end to end: 1000 + 1000 + 4 + 4 + 4 + 1 = 2013 bytes, the size HistoryRow
    // builds. Name, number and record length stay at their defaults, and callers add the rows.
    TpsTableSpec table;
    table.fields = {
        {"HIS2:ARCHIVO", FieldType::kCString, 0, 1000},
        {"HIS2:DESTINO", FieldType::kCString, 1000, 1000},
        {"HIS2:SIZE", FieldType::kULong, 2000, 4},
        {"HIS2:DATE", FieldType::kLong, 2004, 4},
        {"HIS2:TIME", FieldType::kTime, 2008, 4},
        {"HIS2:VERSION", FieldType::kByte, 2012, 1},
    };
    table.keys = {
        {"HIS2:INDARCHIVO", kKeyDuplicates | kKeyNoCase, {{"HIS2:ARCHIVO"}, {"HIS2:VERSION"}}},
        {"HIS2:INDVERSION", 0, {{"HIS2:VERSION"}}},
    };
    return table;
}

// Builds one record image for HistoryTable, with offsets that must stay in step with its fields.
// The time is passed as its four stored bytes: hundredths, seconds, minutes, hours.
std::string HistoryRow(const std::string& archivo, const std::string& destino, std::uint32_t size,
                       std::int32_t date, const std::string& time_bytes, std::uint8_t version) {
    // Starting from zeros gives both paths their terminator and padding. Each replace puts in as
    // many bytes as it takes out, which keeps every later offset in place; a path must stay
    // shorter than its 1000-byte field, and time_bytes must be exactly four bytes.
    std::string row(2013, '\0');
    row.replace(0, archivo.size(), archivo);
    row.replace(1000, destino.size(), destino);
    // Copies the integer in the machine's byte order, which matches the stored form on a
    // little-endian machine.
    std::memcpy(&row[2000], &size, 4);
    std::memcpy(&row[2004], &date, 4);
    row.replace(2008, 4, time_bytes);
    row[2012] = static_cast<char>(version);
    return row;
}

// Writes a large table to disk, opens it by path, and checks definition, decoded values, raw
// images and page layout in turn.
TEST(TpsWriter, WritesAHistoryTheReaderReadsBack) {
    TpsTableSpec table = HistoryTable();
    std::string stale = HistoryRow("C:\\A.TXT", ".\\BACKUPS\\X", 1, 2, "\x00\x00\x00\x00"s, 1);
    // The path fills bytes 0 to 7 and its terminator is byte 8, so the leftovers begin at byte 9.
    // The text must decode as the path alone, while the image comparison further down still
    // expects the leftovers. The s suffix keeps the embedded zeros.
    stale.replace(9, 7, "\0OLDER\0"s);  // leftovers of a longer path after the terminator
    table.rows.push_back(stale);
    table.rows.push_back(HistoryRow("C:\\PROY\\A\xD1O.APP", ".\\BACKUPS\\140705-0930-A\xD1O.APP",
                                    0xFFFFFFFFu, 77986, "\x00\x0F\x17\x06"s, 255));
    // Enough rows for many leaves under a node; INDVERSION is unique, so 251 more versions.
    constexpr int kMore = 251;
    // Versions run from 2 to 252, clear of the 1 and 255 used above and within a byte, so the
    // unique key sees no repeat. The table ends with 253 rows.
    for (int i = 0; i < kMore; ++i) {
        table.rows.push_back(HistoryRow("C:\\DATA\\FILE" + std::to_string(i) + ".DAT",
                                        ".\\BACKUPS\\" + std::to_string(i),
                                        static_cast<std::uint32_t>(i), 70000 + i,
                                        "\x01\x02\x03\x04"s, static_cast<std::uint8_t>(2 + i)));
    }
    const std::size_t row_count = table.rows.size();

    TempWorkingFolder folder;
    testing_support::WriteTpsFile(folder.path() / "HISTORIAL.TPS", table);
    const std::string bytes = folder.ReadFile("HISTORIAL.TPS");
    const platform::Result<TpsFile> file =
        TpsFile::Open((folder.path() / "HISTORIAL.TPS").string());
    ASSERT_TRUE(file.ok()) << file.status().ToString();
    ASSERT_EQ(file->tables().size(), 1u);
    const Table& read = file->tables().front();
    // The spec set no name and no number, so these are the writer's defaults as the reader reports
    // them.
    EXPECT_EQ(read.name, "UNNAMED");
    EXPECT_EQ(read.number, 1u);
    // The spec gave no record length either; 2013 is the end of the last field, 2012 + 1.
    EXPECT_EQ(read.record_length, 2013u);
    EXPECT_EQ(read.recorded_row_count, std::optional<std::uint32_t>(row_count));
    ASSERT_EQ(read.fields.size(), table.fields.size());
    for (std::size_t i = 0; i < read.fields.size(); ++i) {
        SCOPED_TRACE(table.fields[i].name);
        EXPECT_EQ(read.fields[i].name, table.fields[i].name);
        EXPECT_EQ(read.fields[i].type, table.fields[i].type);
        EXPECT_EQ(read.fields[i].offset, table.fields[i].offset);
        EXPECT_EQ(read.fields[i].length, table.fields[i].length);
    }
    ASSERT_EQ(read.keys.size(), 2u);
    EXPECT_EQ(read.keys[0].name, "HIS2:INDARCHIVO");
    EXPECT_EQ(read.keys[0].flags, kKeyDuplicates | kKeyNoCase);
    ASSERT_EQ(read.keys[0].components.size(), 2u);
    EXPECT_EQ(read.fields[read.keys[0].components[0].field].name, "HIS2:ARCHIVO");
    EXPECT_EQ(read.fields[read.keys[0].components[1].field].name, "HIS2:VERSION");
    EXPECT_EQ(read.keys[1].name, "HIS2:INDVERSION");
    EXPECT_EQ(read.keys[1].flags, 0);
    ASSERT_EQ(read.keys[1].components.size(), 1u);
    EXPECT_EQ(read.fields[read.keys[1].components[0].field].name, "HIS2:VERSION");

    const std::vector<Row> rows = tps_test::ReadRows(*file, read);
    ASSERT_EQ(rows.size(), row_count);
    // Records are numbered from 2 by default, so row i has number i + 2 and the last of the 253
    // rows has 254.
    EXPECT_EQ(rows.front().record_number(), 2u);
    EXPECT_EQ(rows.back().record_number(), row_count + 1);
    EXPECT_EQ(Get(rows[0], "HIS2:ARCHIVO"), tps_test::Text("C:\\A.TXT"));
    // Four zero bytes mean that no time is stored; they do not read as midnight.
    EXPECT_EQ(Get(rows[0], "HIS2:TIME"), Value(NoTime{}));
    EXPECT_EQ(Get(rows[1], "HIS2:ARCHIVO"), tps_test::Text("C:\\PROY\\AÑO.APP"));
    EXPECT_EQ(Get(rows[1], "HIS2:DESTINO"), tps_test::Text(".\\BACKUPS\\140705-0930-AÑO.APP"));
    // With every bit set, this would come out as -1 if the ULONG were read as signed.
    EXPECT_EQ(Get(rows[1], "HIS2:SIZE"), tps_test::Int(0xFFFFFFFF));
    EXPECT_EQ(Get(rows[1], "HIS2:DATE"), tps_test::Int(77986));
    // The stored bytes 00 0F 17 06 are read from the last to the first: hour 6, minute 23, second
    // 15, hundredth 0.
    EXPECT_EQ(Get(rows[1], "HIS2:TIME"), tps_test::TimeOf(6, 23, 15, 0));
    EXPECT_EQ(Get(rows[1], "HIS2:VERSION"), tps_test::Int(255));
    for (std::size_t i = 0; i < row_count; ++i) {
        // Reports only the index and stops at the first difference, so a general fault does not
        // print hundreds of 2013-byte images.
        if (rows[i].image() != table.rows[i]) {
            ADD_FAILURE() << "row " << i << " differs";
            break;
        }
    }

    // Laid out as the driver lays out a table of this size: compressed leaves under nodes.
    const FileRecords records = RecordsOf(bytes);
    EXPECT_GT(records.leaves, 1u);
    EXPECT_EQ(records.compressed_leaves, records.leaves);
    // The bound is 253 * 2013 / 4, or 127,322 bytes, a quarter of the raw record data.
    EXPECT_LT(bytes.size(), row_count * 2013 / 4) << "the zero-filled paths compress";
}

// An optional key skips a row whose key value is empty, but the row itself is still stored and
// still uses up a record number.
TEST(TpsWriter, LeavesRowsWithEmptyKeysOutOfOptionalKeys) {
    TpsTableSpec table;
    table.fields = {{"ARC:ARCHIVO", FieldType::kCString, 0, 1000},
                    {"ARC:SIZE", FieldType::kULong, 1000, 4},
                    {"ARC:DATE", FieldType::kLong, 1004, 4},
                    {"ARC:TIME", FieldType::kTime, 1008, 4}};
    table.keys = {{"ARC:INDICE", kKeyDuplicates | kKeyNoCase | kKeyOptional, {{"ARC:ARCHIVO"}}}};
    std::string named(1012, '\0');
    named.replace(0, 10, "C:\\Ventas\\");
    // The first and last rows share one path, which the duplicates flag allows; the middle row is
    // all zeros and so has an empty key.
    table.rows = {named, std::string(1012, '\0'), named};
    const std::string bytes = testing_support::BuildTpsFile(table);

    std::vector<std::string> entries;
    std::uint32_t counted = 0;
    for (const auto& [key, value] : RecordsOf(bytes).records) {
        // For an index entry, byte 4 is the position of its key in the table, so zero selects the
        // entries of the only key here.
        if (key.size() > 4 && key[4] == '\0') entries.push_back(key);
        // This record, of kind 0xF6 for table 1 and key 0, begins its value with the number of
        // entries in that key.
        if (key == "\x00\x00\x00\x01\xF6\x00"s) counted = internal::Le32(value, 0);
    }
    // Two entries, lower-cased, padded with zeros, each ending in its record number.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(counted, 2u);
    EXPECT_EQ(entries[0].substr(5, 10), "c:\\ventas\\");
    // Four bytes of table number and one of key position, then the full 1000-byte path, then the
    // record number.
    EXPECT_EQ(entries[0].size(), 5u + 1000u + 4u);
    EXPECT_EQ(entries[0].substr(1005), "\x00\x00\x00\x02"s);
    // Record numbers in entries are stored high byte first. The second entry is record 4 because
    // the row without an entry took number 3.
    EXPECT_EQ(entries[1].substr(1005), "\x00\x00\x00\x04"s);

    const platform::Result<TpsFile> file = TpsFile::FromBytes(bytes, "ARCHIVOS.TPS");
    ASSERT_TRUE(file.ok()) << file.status().ToString();
    EXPECT_EQ(file->tables().front().row_count, 3u);
    EXPECT_EQ(file->tables().front().keys.front().flags, 0x07);
}

// Each refused table breaks one rule: a row one byte short of 2013, a version repeated in the
// unique INDVERSION, and a key component that names no field of the table.
TEST(TpsWriter, RefusesWhatTheFormatCannotHold) {
    TpsTableSpec short_row = HistoryTable();
    short_row.rows = {std::string(2012, '\0')};
    TpsTableSpec duplicate = HistoryTable();
    duplicate.rows = {HistoryRow("A", "B", 1, 1, "\x00\x00\x00\x00"s, 7),
                      HistoryRow("C", "D", 1, 1, "\x00\x00\x00\x00"s, 7)};
    TpsTableSpec no_field = HistoryTable();
    no_field.keys[0].components[0].field = "HIS2:NONE";
    for (const TpsTableSpec* table : {&short_row, &duplicate, &no_field}) {
        EXPECT_THROW(testing_support::BuildTpsFile(*table), std::invalid_argument);
    }
    // Same rows as a pair but for the version, which shows that it was the repeated version that
    // caused the refusal above.
    TpsTableSpec unique_versions = HistoryTable();
    unique_versions.rows = {HistoryRow("A", "B", 1, 1, "\x00\x00\x00\x00"s, 7),
                            HistoryRow("A", "B", 1, 1, "\x00\x00\x00\x00"s, 8)};
    EXPECT_NO_THROW(testing_support::BuildTpsFile(unique_versions));
}

TEST(TpsValues, DecodesEveryStoredType) {
    TpsTableSpec table;
    // Each field starts where the previous one ends, 54 bytes in all, so the row can be built by
    // appending pieces in this order. A piece of the wrong length would shift every field after
    // it. The last two numbers of a DECIMAL are its elements and its decimals.
    table.fields = {
        {"T:BYTE", FieldType::kByte, 0, 1},
        {"T:SHORT", FieldType::kShort, 1, 2},
        {"T:USHORT", FieldType::kUShort, 3, 2},
        {"T:LONG", FieldType::kLong, 5, 4},
        {"T:ULONG", FieldType::kULong, 9, 4},
        {"T:SREAL", FieldType::kSReal, 13, 4},
        {"T:REAL", FieldType::kReal, 17, 8},
        {"T:DEC", FieldType::kDecimal, 25, 4, 1, 2},
        {"T:DATE", FieldType::kDate, 29, 4},
        {"T:TIME", FieldType::kTime, 33, 4},
        {"T:STR", FieldType::kString, 37, 4},
        {"T:CSTR", FieldType::kCString, 41, 4},
        {"T:PSTR", FieldType::kPString, 45, 4},
        {"T:ODD", static_cast<FieldType>(0x2A), 49, 2},
        {"T:DEC0", FieldType::kDecimal, 51, 3, 1, 0},
    };
    const float sreal = -1.5f;
    const double real = 3.25e10;
    std::string row;
    row += "\xFE"s;              // BYTE 254
    row += "\xFE\xFF"s;          // SHORT -2
    row += "\xFE\xFF"s;          // USHORT 65534
    row += "\xFE\xFF\xFF\xFF"s;  // LONG -2
    row += "\xFE\xFF\xFF\xFF"s;  // ULONG 4294967294
    row += std::string(reinterpret_cast<const char*>(&sreal), 4);
    row += std::string(reinterpret_cast<const char*>(&real), 8);
    // The first half-byte is the sign and the other seven are digits: F, then 0123456, which with
    // two decimals is -1234.56.
    row += "\xF0\x12\x34\x56"s;  // DECIMAL(7,2) -1234.56
    // Day 0x1D is 29, month is 2, and the year is the low-byte-first 0x07D0, or 2000.
    row += "\x1D\x02\xD0\x07"s;  // DATE 2000-02-29
    row += "\x63\x3B\x3B\x17"s;  // TIME 23:59:59.99
    // The bytes are Windows-1252, where 0x80 is the euro sign, and the reader returns them as
    // UTF-8.
    row += "\xC1\xE9 \x80"s;     // STRING "Áé €"
    row += "ab\0c"s;             // CSTRING "ab", stale "c"
    // The first byte is the length, 3, so a four-byte PSTRING has room for three characters and
    // needs no terminator.
    row += "\x03xyz"s;           // PSTRING "xyz", the whole field
    row += "\x01\x02"s;          // unknown type: bytes
    row += "\x00\x00\x05"s;      // DECIMAL(5,0) 5
    struct Case {
        const char* field;
        Value value;
    } const cases[] = {
        {"T:BYTE", tps_test::Int(254)},
        {"T:SHORT", tps_test::Int(-2)},
        {"T:USHORT", tps_test::Int(65534)},
        {"T:LONG", tps_test::Int(-2)},
        {"T:ULONG", tps_test::Int(4294967294)},
        {"T:SREAL", Value(-1.5)},
        {"T:REAL", Value(3.25e10)},
        {"T:DEC", tps_test::DecimalOf("-1234.56")},
        {"T:DATE", tps_test::DateOf(2000, 2, 29)},
        {"T:TIME", tps_test::TimeOf(23, 59, 59, 99)},
        {"T:STR", tps_test::Text("Áé €")},
        {"T:CSTR", tps_test::Text("ab")},
        {"T:PSTR", tps_test::Text("xyz")},
        {"T:ODD", tps_test::BytesOf("\x01\x02")},
        {"T:DEC0", tps_test::DecimalOf("5")},
    };
    table.rows = {row};
    const platform::Result<TpsFile> file =
        TpsFile::FromBytes(testing_support::BuildTpsFile(table), "TYPES");
    ASSERT_TRUE(file.ok()) << file.status().ToString();
    const std::vector<Row> rows = tps_test::ReadRows(*file, file->tables().front());
    ASSERT_EQ(rows.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Get(rows[0], c.field), c.value);
    }
    // Index 13 is T:ODD. A type code without a name is kept as read and shown in hexadecimal.
    EXPECT_EQ(FieldTypeName(file->tables().front().fields[13].type, 0x2A), "TYPE 0x2A");
}

// Each case stores one DECIMAL in a table of its own and compares the decoded text. For example,
// 00 06 60 20 is sign 0 and digits 0066020; two decimals give 660.20. Zero loses its sign but
// keeps its places.
TEST(TpsValues, WritesDecimalsExactlyWithTheirSign) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint8_t decimals;
        const char* text;
    } const cases[] = {
        {"positive with places", "\x00\x00\x00\x00\x00\x00\x12"s, 2, "0.12"},
        {"negative below one", "\xF0\x00\x00\x26"s, 2, "-0.26"},
        {"negative zero is zero", "\xF0\x00\x00\x00"s, 2, "0.00"},
        {"leading zeros dropped", "\x00\x06\x60\x20"s, 2, "660.20"},
        {"every digit after the point", "\x01\x23\x45\x67"s, 7, "0.1234567"},
        {"no places", "\x01\x23\x45\x67"s, 0, "1234567"},
        {"any non-zero sign is negative", "\x10\x00\x00\x05"s, 1, "-0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpsTableSpec table;
        // The field is as long as the case's bytes, and n bytes hold 2n - 1 digits beside the
        // sign: 13 for the seven-byte case, 7 for the four-byte ones.
        table.fields = {{"T:DEC", FieldType::kDecimal, 0,
                         static_cast<std::uint16_t>(c.bytes.size()), 1, c.decimals}};
        table.rows = {c.bytes};
        const platform::Result<TpsFile> file =
            TpsFile::FromBytes(testing_support::BuildTpsFile(table), "DECIMALS");
        ASSERT_TRUE(file.ok()) << file.status().ToString();
        const std::vector<Row> rows = tps_test::ReadRows(*file, file->tables().front());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Get(rows[0], "T:DEC"), tps_test::DecimalOf(c.text));
    }
}

// The writer takes these definitions as given, and it is the reader that must refuse them on
// opening, even with no rows. Length covers the whole field, so the array is four SHORTs in 8
// bytes against a record of 6; the two-byte DECIMAL has three digits but asks for four decimals.
TEST(TpsValues, RefusesDefinitionsWhoseFieldsDoNotFit) {
    struct Case {
        const char* name;
        TpsFieldSpec field;
        std::uint16_t record_length;
        const char* error;
    } const cases[] = {
        {"a LONG of three bytes", {"T:X", FieldType::kLong, 0, 3}, 3, "bytes per element"},
        {"a field past the record", {"T:X", FieldType::kLong, 2, 4}, 5, "past the record"},
        {"an array past the record", {"T:X", FieldType::kShort, 0, 8, 4}, 6, "past the record"},
        {"more decimals than digits",
         {"T:X", FieldType::kDecimal, 0, 2, 1, 4},
         2,
         "more decimals than digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpsTableSpec table;
        table.fields = {c.field};
        // Set explicitly, since a length derived from the fields would always be long enough to
        // hold them.
        table.record_length = c.record_length;
        const platform::Result<TpsFile> file =
            TpsFile::FromBytes(testing_support::BuildTpsFile(table), "BAD");
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.status().kind(), platform::StatusKind::kCorrupt);
        // The message is checked as well as the kind, to show that the intended rule refused the
        // definition and not another one.
        EXPECT_NE(file.status().message().find(c.error), std::string::npos)
            << file.status().message();
    }
}

TEST(TpsValues, ReadsRealNumbersAsTheyWereStored) {
    // An SREAL and a REAL keep exactly the value stored, not a decimal rendering of it.
    TpsTableSpec table;
    table.fields = {{"T:S", FieldType::kSReal, 0, 4}, {"T:R", FieldType::kReal, 4, 8}};
    // 0.1 has no exact binary form, so the float and the double hold different values. The SREAL
    // must come back as the widened float, about 0.1000000015, and not as the double nearest 0.1.
    const float sreal = 0.1f;
    const double real = 0.1;
    std::string row(reinterpret_cast<const char*>(&sreal), 4);
    row += std::string(reinterpret_cast<const char*>(&real), 8);
    table.rows = {row};
    const platform::Result<TpsFile> file =
        TpsFile::FromBytes(testing_support::BuildTpsFile(table), "REALS");
    ASSERT_TRUE(file.ok()) << file.status().ToString();
    const std::vector<Row> rows = tps_test::ReadRows(*file, file->tables().front());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Get(rows[0], "T:S"), Value(static_cast<double>(0.1f)));
    EXPECT_EQ(Get(rows[0], "T:R"), Value(0.1));
}

}  // namespace
}  // namespace catalogue::tps
