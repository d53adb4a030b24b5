// Opening a TopSpeed file: decryption when needed, one pass over every leaf page that sorts
// the records by kind (table names, definitions, row counts, data, memo fragments), then the
// tables built from their definitions; and the cursor that hands out a table's rows.
#include <limits>

#include "catalogue/tps/tps_internal.h"
#include "platform/native_file.h"
#include "platform/text.h"

namespace catalogue::tps {
namespace {

using internal::Be16;
using internal::Be32;
using internal::Le16;
using internal::Le32;
using internal::U8;

// The length is given because the literal's last character is a zero byte, at which the
// one-argument constructor would stop.
constexpr std::string_view kSqliteMagic("SQLite format 3\0", 16);

platform::Status Corrupt(const std::string& path, const std::string& what) {
    return platform::Status::Corrupt("damaged TopSpeed file: " + what, path);
}

// What the pass over the leaves gathers for one table number.
struct TableRecords {
    // Keyed by part number because the records need not arrive in that order: the key stores it
    // little-endian, so part 256 (00 01) sorts before part 1 (01 00).
    std::map<std::uint16_t, std::string> definition_parts;
    std::optional<std::uint32_t> recorded_row_count;
    std::size_t row_count = 0;
    std::size_t shortest_row = std::numeric_limits<std::size_t>::max();
    std::size_t longest_row = 0;
    internal::TableRows rows;
    // The memo value being assembled and the fragment number it expects next.
    std::pair<std::uint32_t, std::uint8_t> memo_key;
    // Points into rows.memos, whose map nodes stay in place while other values are added.
    std::string* memo_value = nullptr;
    std::uint16_t next_fragment = 0;
};

// Gathers records per table and turns them into tables. Add has to see the records in ascending
// key order, since the leaf ranges and the memo fragments rely on it. Finish comes once at the
// end, because names and definitions can follow the rows they belong to and because it moves the
// gathered rows out.
class RecordSorter {
public:
    explicit RecordSorter(const std::string& path) : path_(path) {}

    platform::Status Add(std::string_view key, std::string_view value, std::size_t leaf) {
        // Name records are recognised before the size test because their key is just the mark and
        // the name, which can be shorter than five bytes.
        if (!key.empty() && U8(key, 0) == internal::kTableNameMark) {
            if (value.size() < 4) return Corrupt(path_, "a table name record has no number");
            const std::uint32_t number = Be32(value, 0);
            if (!names_.emplace(number, internal::Cp1252ToUtf8(key.substr(1))).second) {
                return Corrupt(path_, "table " + std::to_string(number) + " has two names");
            }
            return platform::Status::Ok();
        }
        if (key.size() < 5) {
            return Corrupt(path_, "a record has a key of " + std::to_string(key.size()) +
                                      " bytes, too short for its table and kind");
        }
        const std::uint32_t number = Be32(key, 0);
        TableRecords& table = tables_[number];
        const std::string of_table = " of table " + std::to_string(number);
        switch (U8(key, 4)) {
            case internal::kKindData:
                if (key.size() != 9)
                    return Corrupt(path_,
                                   "a data record" + of_table + " has a key of the wrong size");
                // Rows of one table are neighbours in key order, so a single range covers them. If
                // they run from leaf 4 to leaf 6, first_leaf stays 4 and end_leaf finishes as 7.
                // The outer leaves may also hold other records, which RowCursor::Next filters out.
                if (table.row_count++ == 0) table.rows.first_leaf = leaf;
                table.rows.end_leaf = leaf + 1;
                table.shortest_row = std::min(table.shortest_row, value.size());
                table.longest_row = std::max(table.longest_row, value.size());
                return platform::Status::Ok();
            case internal::kKindMetadata:
                if (key.size() != 6 || value.size() < 4) {
                    return Corrupt(path_, "a row count record" + of_table + " has the wrong size");
                }
                // The sixth key byte names the kind that was counted; counts of other kinds are
                // dropped. Finish stores this number beside the count of rows found, without
                // comparing the two.
                if (U8(key, 5) == internal::kKindData) table.recorded_row_count = Le32(value, 0);
                return platform::Status::Ok();
            case internal::kKindDefinition:
                if (key.size() != 7)
                    return Corrupt(
                        path_, "a definition record" + of_table + " has a key of the wrong size");
                table.definition_parts.emplace(Le16(key, 5), std::string(value));
                return platform::Status::Ok();
            case internal::kKindMemo:
                // Twelve bytes are the table number (4), the kind (1), the record number (4), the
                // memo index (1) and the fragment number (2).
                if (key.size() != 12)
                    return Corrupt(path_,
                                   "a memo record" + of_table + " has a key of the wrong size");
                return AddMemoFragment(table, key, value, of_table);
            default:
                // Key entries, the character tables and kinds no file was seen to hold.
                return platform::Status::Ok();
        }
    }

    // Builds the tables once every record has been added.
    platform::Status Finish(internal::FileContents& contents) {
        for (auto& [number, records] : tables_) {
            const std::string of_table = "table " + std::to_string(number);
            if (records.definition_parts.empty()) {
                if (records.row_count > 0 || !records.rows.memos.empty()) {
                    return Corrupt(path_, of_table + " has rows but no definition");
                }
                continue;  // only a name, a count or key entries left behind
            }
            const auto name = names_.find(number);
            if (name == names_.end()) return Corrupt(path_, of_table + " has no name");
            std::string definition;
            std::uint16_t expected = 0;
            for (const auto& [part, bytes] : records.definition_parts) {
                // The map yields the parts in ascending order, so a gap shows as a mismatch: with
                // parts 0, 1 and 3 the third pass expects 2 and reports it as lacking.
                if (part != expected) {
                    return Corrupt(path_, "the definition of " + of_table + " lacks part " +
                                              std::to_string(expected));
                }
                definition += bytes;
                ++expected;
            }
            platform::Result<Table> table =
                internal::ParseDefinition(definition, number, name->second, path_);
            if (!table.ok()) return table.status();
            // Check has to run before the rows are moved out below, as it also strips the BLOB
            // counts in place.
            if (platform::Status status = Check(*table, records); !status.ok()) return status;
            table->row_count = records.row_count;
            table->recorded_row_count = records.recorded_row_count;
            // Both vectors grow in step, because a cursor uses one index for a table and its rows.
            contents.tables.push_back(std::move(*table));
            contents.rows.push_back(std::move(records.rows));
        }
        return platform::Status::Ok();
    }

private:
    platform::Status AddMemoFragment(TableRecords& table, std::string_view key,
                                     std::string_view value, const std::string& of_table) {
        // A value is put together by appending fragments, which must run 0, 1, 2 and so on without
        // a gap. A new pair of record number and memo index starts a new value. Unlike definition
        // parts, fragment numbers are big-endian, so key order is also their numeric order.
        const std::pair<std::uint32_t, std::uint8_t> memo_key(Be32(key, 5), U8(key, 9));
        const std::uint16_t fragment = Be16(key, 10);
        const std::string which = "memo " + std::to_string(memo_key.second + 1) + " of record " +
                                  std::to_string(memo_key.first) + of_table;
        // Keys come in ascending order, so the fragments of one value arrive together.
        if (table.memo_value == nullptr || table.memo_key != memo_key) {
            if (fragment != 0) return Corrupt(path_, which + " lacks its first fragment");
            table.memo_key = memo_key;
            table.memo_value = &table.rows.memos[memo_key];
        } else if (fragment != table.next_fragment) {
            return Corrupt(path_, which + " lacks fragment " + std::to_string(table.next_fragment));
        }
        table.memo_value->append(value);
        table.next_fragment = static_cast<std::uint16_t>(fragment + 1);
        return platform::Status::Ok();
    }

    // Record sizes and memo values against the table's definition; a BLOB loses its count.
    platform::Status Check(const Table& table, TableRecords& records) const {
        const std::string of_table = " of table " + table.name;
        // Comparing the two extremes is enough: if the shortest and the longest row have the
        // defined length, so have the rest. With lengths 40, 40 and 38 against a definition of 40,
        // the message gives 38.
        if (records.row_count > 0 && (records.shortest_row != table.record_length ||
                                      records.longest_row != table.record_length)) {
            const std::size_t wrong = records.shortest_row != table.record_length
                                          ? records.shortest_row
                                          : records.longest_row;
            return Corrupt(path_, "a record" + of_table + " has " + std::to_string(wrong) +
                                      " bytes where its definition gives " +
                                      std::to_string(table.record_length));
        }
        for (auto& [memo_key, bytes] : records.rows.memos) {
            const std::string which = "record " + std::to_string(memo_key.first) + of_table;
            if (memo_key.second >= table.memos.size()) {
                return Corrupt(path_, which + " has a value for memo " +
                                          std::to_string(memo_key.second + 1) +
                                          ", which the definition lacks");
            }
            const Memo& memo = table.memos[memo_key.second];
            if (!memo.is_blob()) continue;
            // A BLOB starts with a four-byte little-endian count. With 10 bytes stored and a count
            // of 4, the count fits in the 6 that follow, so bytes 4 to 7 remain and the last two
            // are dropped. The size test comes first, as the read and the subtraction need four
            // bytes.
            if (bytes.size() < 4 || Le32(bytes, 0) > bytes.size() - 4) {
                return Corrupt(path_, "BLOB " + memo.name + " of " + which +
                                          " gives a size larger than its data");
            }
            bytes = bytes.substr(4, Le32(bytes, 0));
        }
        return platform::Status::Ok();
    }

    const std::string& path_;
    std::map<std::uint32_t, std::string> names_;
    std::map<std::uint32_t, TableRecords> tables_;
};

// Reads the leaves in order through one reused page buffer and hands their records to the sorter.
// Of a data record just the size and the leaf number are kept; RowCursor reads its bytes again
// later.
platform::Status ReadRecords(internal::FileContents& contents) {
    const internal::PageSource source = contents.Source();
    RecordSorter sorter(contents.path);
    internal::PageRecords page;
    std::string previous_key;
    bool first = true;
    for (std::size_t leaf = 0; leaf < contents.leaves.size(); ++leaf) {
        if (platform::Status status = internal::ReadLeaf(source, contents.leaves[leaf], page);
            !status.ok()) {
            return status;
        }
        for (const internal::PageRecords::Span& span : page.records) {
            const std::string_view key = page.Key(span);
            // Rows come out in stored order only if the keys do.
            if (!first && key <= previous_key) {
                return Corrupt(contents.path,
                               "records are out of key order in the leaf page "
                               "number " +
                                   std::to_string(leaf + 1));
            }
            first = false;
            // A copy, because key views the page buffer, which the next ReadLeaf overwrites.
            previous_key.assign(key);
            if (span.length == 0) continue;  // the low sentinel
            const std::string_view value = page.Payload(span).substr(span.key_length);
            if (platform::Status status = sorter.Add(key, value, leaf); !status.ok()) {
                return status;
            }
        }
    }
    return sorter.Finish(contents);
}

}  // namespace

bool LooksLikeTopSpeed(std::string_view first_bytes) {
    if (first_bytes.size() < internal::kHeaderSize) return false;
    if (first_bytes.substr(0, kSqliteMagic.size()) == kSqliteMagic) return false;
    return internal::HasPlainHeaderMarks(first_bytes) || internal::LooksEncrypted(first_bytes);
}

platform::Result<TpsFile> TpsFile::Open(const std::string& native_path,
                                        std::optional<std::string_view> owner) {
    platform::Result<std::string> bytes = platform::ReadWholeFile(native_path);
    if (!bytes.ok()) return bytes.status();
    return FromBytes(std::move(*bytes), native_path, owner);
}

// The steps build on one another: plain bytes, then the header, then the leaf offsets, then the
// records. The contents sit behind a shared pointer, so the path reference and the views into the
// bytes stay valid while the pointer itself is passed on.
platform::Result<TpsFile> TpsFile::FromBytes(std::string bytes, std::string name,
                                             std::optional<std::string_view> owner) {
    auto contents = std::make_shared<internal::FileContents>();
    contents->path = std::move(name);
    contents->bytes = std::move(bytes);
    const std::string& path = contents->path;
    // Bytes with plain marks are taken as they are, and a given owner is ignored. Input shorter
    // than a header also skips this branch, so that ReadHeader can report its size.
    if (!internal::HasPlainHeaderMarks(contents->bytes) &&
        contents->bytes.size() >= internal::kHeaderSize) {
        if (!owner.has_value()) {
            if (internal::LooksEncrypted(contents->bytes)) {
                return platform::Status::InvalidArgument(
                    "the TopSpeed file is encrypted and no owner was given", path);
            }
            return platform::Status::Corrupt("not a TopSpeed file (or an encrypted one)", path);
        }
        std::string owner_bytes;
        if (!internal::Utf8ToCp1252(*owner, owner_bytes)) {
            return platform::Status::InvalidArgument(
                "the owner holds characters outside Windows code page 1252", path);
        }
        if (!internal::DecryptFile(contents->bytes, owner_bytes)) {
            return platform::Status::InvalidArgument(
                "the owner does not decrypt the TopSpeed file (a wrong owner, or not a "
                "TopSpeed file)",
                path);
        }
    }
    platform::Result<internal::FileHeader> header = internal::ReadHeader(contents->bytes, path);
    if (!header.ok()) return header.status();
    contents->header = std::move(*header);
    platform::Result<std::vector<std::uint64_t>> leaves = internal::FindLeaves(contents->Source());
    if (!leaves.ok()) return leaves.status();
    contents->leaves = std::move(*leaves);
    if (platform::Status status = ReadRecords(*contents); !status.ok()) return status;
    return TpsFile(std::move(contents));
}

const std::vector<Table>& TpsFile::tables() const { return contents_->tables; }

// Compares upper-cased names and returns the first match in table order, or null. The pointer
// leads into the shared contents and is valid only while something still holds them.
const Table* TpsFile::FindTable(std::string_view name) const {
    const std::string wanted = platform::UpperCase(name);
    for (const Table& table : contents_->tables) {
        if (platform::UpperCase(table.name) == wanted) return &table;
    }
    return nullptr;
}

// The table is identified by its address, so it must be an element of tables(), such as FindTable
// returns; a copy is refused even with the same name. The refusal is a cursor that already carries
// an error status.
RowCursor TpsFile::Rows(const Table& table) const {
    for (std::size_t i = 0; i < contents_->tables.size(); ++i) {
        if (&contents_->tables[i] == &table) return RowCursor(contents_, i);
    }
    RowCursor none(contents_, contents_->tables.size());
    none.status_ = platform::Status::InvalidArgument(
        "table " + table.name + " is not a table of this file", contents_->path);
    return none;
}

RowCursor::RowCursor(std::shared_ptr<const internal::FileContents> file, std::size_t table_index)
    : file_(std::move(file)), table_index_(table_index) {
    // For a foreign table Rows passes an index one past the end; the leaf range is then left
    // alone, and the status keeps Next from using the index.
    if (table_index_ < file_->rows.size()) {
        next_leaf_ = file_->rows[table_index_].first_leaf;
        end_leaf_ = file_->rows[table_index_].end_leaf;
    }
    row_.file_ = file_;
    row_.table_index_ = table_index_;
}

// Works through one leaf at a time: the records of the loaded page first, then the next leaf of
// the range. A false result means either the end or a failure, and status_ tells them apart. A
// table without rows has the range [0, 0) and ends without reading a page.
bool RowCursor::Next() {
    if (!status_.ok()) return false;
    const Table& table = file_->tables[table_index_];
    const internal::TableRows& rows = file_->rows[table_index_];
    for (;;) {
        while (next_record_ < page_.records.size()) {
            const internal::PageRecords::Span& span = page_.records[next_record_++];
            const std::string_view key = page_.Key(span);
            if (key.size() != 9 || Be32(key, 0) != table.number ||
                U8(key, 4) != internal::kKindData) {
                continue;
            }
            row_.record_number_ = Be32(key, 5);
            row_.image_.assign(page_.Payload(span).substr(span.key_length));
            // The assignment clears the previous row's memos, so a memo with no stored value comes
            // out empty.
            row_.memos_.assign(table.memos.size(), std::string());
            // Fragment keys hold the memo index in one byte: later memos never have values.
            for (std::size_t m = 0; m < table.memos.size() && m <= 0xFF; ++m) {
                const auto memo =
                    rows.memos.find({row_.record_number_, static_cast<std::uint8_t>(m)});
                if (memo != rows.memos.end()) row_.memos_[m] = memo->second;
            }
            return true;
        }
        if (next_leaf_ >= end_leaf_) return false;
        // A failure stays in status_, so later calls return false at once.
        status_ = internal::ReadLeaf(file_->Source(), file_->leaves[next_leaf_++], page_);
        next_record_ = 0;
        if (!status_.ok()) return false;
    }
}

}  // namespace catalogue::tps
