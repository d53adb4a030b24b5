// Damaged and hostile TopSpeed files, made by corrupting copies of the samples in a temporary
// folder: each must give a clear kCorrupt error naming the file, never a crash or made-up rows.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/tps/tps_reader.h"
#include "support/temp_working_folder.h"
#include "tps_fixtures.h"

namespace catalogue::tps {
namespace {

using namespace std::string_literals;
using testing_support::TempWorkingFolder;

void PutLe16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    PutLe16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    PutLe16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t Le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Where `pattern` occurs in `bytes`; the test fails unless it occurs exactly once.
std::size_t FindOnce(const std::string& bytes, const std::string& pattern) {
    const std::size_t at = bytes.find(pattern);
    EXPECT_NE(at, std::string::npos) << "pattern not found";
    EXPECT_EQ(bytes.find(pattern, at + 1), std::string::npos) << "pattern found twice";
    return at == std::string::npos ? 0 : at;
}

// The sample with every kind of value has a root node at 0x200 over nine leaves; the leaf at
// 0x800 is compressed and holds the data records and the definition.
constexpr std::size_t kRoot = 0x200;
constexpr std::size_t kCompressedLeaf = 0x800;

TEST(TpsDamage, DamagedFilesGiveAClearErrorNamingTheFile) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* error;
    } const cases[] = {
        {"truncated", [](std::string& f) { f.resize(30000); }, "truncated"},
        {"shorter than a header", [](std::string& f) { f.resize(300); }, "fewer than a header"},
        {"a page that points to itself", [](std::string& f) { PutLe32(f, kRoot + 13, 0); },
         "reached twice"},
        {"a child outside the file", [](std::string& f) { PutLe32(f, kRoot + 13 + 4, 0x00FFFFFF); },
         "outside the file"},
        {"a run length past the page",
         [](std::string& f) {
             // The first literal run holds two bytes; the page now claims room for one.
             ASSERT_EQ(f[kCompressedLeaf + 13], '\x02');
             PutLe16(f, kCompressedLeaf + 6, 13 + 1);
         },
         "past the page"},
        {"a field past the record",
         [](std::string& f) {
             const std::size_t name = FindOnce(f, "SMP:ALIASB\0"s);
             ASSERT_EQ(f.substr(name - 2, 2), "\x25\x04");  // offset 1061 of 1065
             PutLe16(f, name - 2, 1062);
         },
         "field SMP:ALIASB reaches past the record"},
        {"a definition split with a gap",
         [](std::string& f) {
             // Part 0 of the definition (driver version 2, record length 1065) becomes part 1.
             const std::size_t part = FindOnce(f, "\xFA\x00\x00\x02\x00\x29\x04"s);
             f[part + 1] = '\x01';
         },
         "lacks part 0"},
        {"records longer than the definition says",
         [](std::string& f) {
             const std::size_t part = FindOnce(f, "\xFA\x00\x00\x02\x00\x29\x04"s);
             PutLe16(f, part + 5, 1066);
         },
         "has 1065 bytes where its definition gives 1066"},
        {"a BLOB longer than its data",
         [](std::string& f) { f[FindOnce(f, "\x40\x9C\x00\x00\x01\x02\x03"s)] = '\x41'; },
         "BLOB SMP:LARGEBLOB of record 2 of table UNNAMED gives a size larger"},
        {"a block past the end of the file",
         [](std::string& f) { PutLe32(f, 0x110 + 4 * 59, 0x00FFFFFF); }, "past the end of file"},
        {"a page that is not where it says", [](std::string& f) { PutLe32(f, kRoot, 0x300); },
         "does not start with its own offset"},
        {"a page outside every block",
         [](std::string& f) {
             // Block 5 held the leaf at 0x300; emptied, it leaves the page in the file but in
             // no block.
             ASSERT_EQ(Le32At(f, 0x20 + 4 * 5), (0x300u - 0x200u) / 0x100u);
             PutLe32(f, 0x110 + 4 * 5, Le32At(f, 0x20 + 4 * 5));
         },
         "outside every block"},
        {"a node above the leaves by two levels", [](std::string& f) { f[kRoot + 12] = '\x02'; },
         "below a page of level 2"},
        {"a leaf counting more records than it holds",
         [](std::string& f) { PutLe16(f, 0x3900 + 10, 13); }, "ends before record 13"},
        {"a lost signature", [](std::string& f) { f[0x0E] = 'T'; }, "not a TopSpeed file"},
    };
    TempWorkingFolder folder;
    const std::string original = tps_test::ReadFixture("tps/COMPREHENSIVE.TPS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        c.damage(bytes);
        if (HasFatalFailure()) return;
        folder.WriteFile("DAMAGED.TPS", bytes);
        const std::string path = (folder.path() / "DAMAGED.TPS").string();
        const platform::Result<TpsFile> file = TpsFile::Open(path);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.status().kind(), platform::StatusKind::kCorrupt);
        EXPECT_EQ(file.status().path(), path);
        EXPECT_NE(file.status().message().find(c.error), std::string::npos)
            << file.status().message();
        EXPECT_EQ(folder.ReadFile("DAMAGED.TPS"), bytes) << "the reader wrote to the file";
    }
}

TEST(TpsDamage, LeavesOutOfOrderAreRefused) {
    // The root of the ten-thousand-row sample has two children, each over many leaves.
    std::string bytes = tps_test::ReadFixture("tps/BATCH10001.TPS");
    const std::size_t root = 0x200 + 0x100 * std::size_t{Le32At(bytes, 0x1C)};
    ASSERT_EQ(static_cast<unsigned char>(bytes[root + 10]), 2u);
    const std::uint32_t first = Le32At(bytes, root + 13);
    PutLe32(bytes, root + 13, Le32At(bytes, root + 17));
    PutLe32(bytes, root + 17, first);
    TempWorkingFolder folder;
    folder.WriteFile("SWAPPED.TPS", bytes);
    const std::string path = (folder.path() / "SWAPPED.TPS").string();
    const platform::Result<TpsFile> file = TpsFile::Open(path);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.status().kind(), platform::StatusKind::kCorrupt);
    EXPECT_EQ(file.status().path(), path);
    EXPECT_NE(file.status().message().find("out of key order"), std::string::npos)
        << file.status().message();
}

TEST(TpsDamage, ValuesThatAreNoValueOfTheirTypeGiveAnError) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* field;
        const char* error;
    } const cases[] = {
        {"a DECIMAL digit above 9",
         // The last digits of 0.12, then the first bytes of "AB".
         [](std::string& f) { f[FindOnce(f, "\x12\x41\x42"s)] = '\x1A'; }, "SMP:AMOUNT",
         "DECIMAL field SMP:AMOUNT holds a digit above 9"},
        {"a PSTRING counting more than it holds",
         [](std::string& f) { f[FindOnce(f, "\x06Pascal"s)] = '\x08'; }, "SMP:PSTRINGTEXT",
         "PSTRING field SMP:PSTRINGTEXT counts 8 characters"},
    };
    TempWorkingFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = tps_test::ReadFixture("tps/COMPREHENSIVE.TPS");
        c.damage(bytes);
        folder.WriteFile("DAMAGED.TPS", bytes);
        const std::string path = (folder.path() / "DAMAGED.TPS").string();
        const platform::Result<TpsFile> file = TpsFile::Open(path);
        ASSERT_TRUE(file.ok()) << file.status().ToString();
        const std::vector<Row> rows = tps_test::ReadRows(*file, file->tables().front());
        ASSERT_EQ(rows.size(), 2u);
        const platform::Result<Value> value = rows[0].Get(c.field);
        ASSERT_FALSE(value.ok());
        EXPECT_EQ(value.status().kind(), platform::StatusKind::kCorrupt);
        EXPECT_EQ(value.status().path(), path);
        EXPECT_NE(value.status().message().find(c.error), std::string::npos)
            << value.status().message();
        EXPECT_NE(value.status().message().find("record 2"), std::string::npos);
        EXPECT_TRUE(rows[1].Get(c.field).ok()) << "the undamaged row still reads";
    }
}

// Every single-byte change to small samples, plain and encrypted: the reader either reads the
// file or says it is damaged (or that the owner does not fit), and never crashes.
TEST(TpsDamage, EverySingleByteChangeIsReadOrRefused) {
    struct Case {
        const char* file;
        std::optional<std::string_view> owner;
    } const cases[] = {
        {"tps/table.tps", {}},
        {"tps/SUPERFILE.TPS", {}},
        {"tps/table-with-memos.tps", {}},
        {"tps/encrypted-a.tps", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string original = tps_test::ReadFixture(c.file);
        std::size_t refused = 0;
        for (std::size_t at = 0; at < original.size(); ++at) {
            std::string bytes = original;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
            const platform::Result<TpsFile> file = TpsFile::FromBytes(bytes, "sample", c.owner);
            if (!file.ok()) {
                ++refused;
                const platform::StatusKind kind = file.status().kind();
                if ((kind != platform::StatusKind::kCorrupt &&
                     kind != platform::StatusKind::kInvalidArgument) ||
                    file.status().path() != "sample") {
                    ADD_FAILURE() << "byte " << at << ": " << file.status().ToString();
                }
                continue;
            }
            for (const Table& table : file->tables()) {
                RowCursor rows = file->Rows(table);
                while (rows.Next()) {
                    for (const Field& field : table.fields) {
                        for (std::size_t i = 0; i < field.ValueCount(); ++i) {
                            const platform::Result<Value> value = rows.row().Get(field, i);
                            if (!value.ok() &&
                                value.status().kind() != platform::StatusKind::kCorrupt) {
                                ADD_FAILURE() << "byte " << at << ": " << value.status().ToString();
                            }
                        }
                    }
                }
                EXPECT_TRUE(rows.status().ok()) << "a file that opened reads to the end";
            }
        }
        // The header, the page headers and the record framing are checked, so many changes
        // are caught.
        EXPECT_GT(refused, original.size() / 20);
    }
}

}  // namespace
}  // namespace catalogue::tps
