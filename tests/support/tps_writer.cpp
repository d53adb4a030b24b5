// Builds a TopSpeed file from a table description: the records of every kind in ascending key
// order, packed into leaf pages with shared prefixes and run-length compression, node pages
// above them up to one root, and the header with its block table.
#include "support/tps_writer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace testing_support {
namespace {

namespace tps = catalogue::tps;
using Record = std::pair<std::string, std::string>;  // key, value

// The 32 bytes of fixed fields and the two tables of 60 four-byte entries fill this exactly: 32 +
// 480 = 512.
constexpr std::size_t kHeaderSize = 0x200;
// Pages start on multiples of this, and page references count these units from the end of the
// header.
constexpr std::size_t kUnit = 0x100;
// The sum of what PageHeader writes: 4 + 2 + 2 + 2 + 2 + 1.
constexpr std::size_t kPageHeaderSize = 13;
constexpr std::size_t kDefinitionPart = 512;
// The driver's pages hold a few kilobytes; a record that is larger gets a page of its own.
constexpr std::size_t kPageTarget = 4096;
// The greatest count PutCount can write in two bytes, 7 bits in the first and 8 in the second.
constexpr std::size_t kMaxCount = 0x7FFF;
// Record kinds, after the table number in every key but a table name's.
constexpr std::uint8_t kKindData = 0xF3;
constexpr std::uint8_t kKindMetadata = 0xF6;
constexpr std::uint8_t kKindDefinition = 0xFA;

// Keeps only the low byte, so the wider writers can pass shifted values without masking them.
void PutU8(std::string& out, std::uint32_t value) { out += static_cast<char>(value & 0xFF); }
void PutLe16(std::string& out, std::uint32_t value) {
    PutU8(out, value);
    PutU8(out, value >> 8);
}
void PutLe32(std::string& out, std::uint32_t value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}
// Big-endian numbers make the byte order of keys agree with the order of the numbers: 255 is 00 00
// 00 FF and sorts before 256, 00 00 01 00.
void PutBe32(std::string& out, std::uint32_t value) {
    PutU8(out, value >> 24);
    PutU8(out, value >> 16);
    PutU8(out, value >> 8);
    PutU8(out, value);
}
void PutZString(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}
// Reads from the last byte down, so 34 12 gives 0x1234.
std::uint32_t Le(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

bool IsText(tps::FieldType type) {
    return type == tps::FieldType::kString || type == tps::FieldType::kCString ||
           type == tps::FieldType::kPString;
}

// Table 1 with kind 0xF3 gives 00 00 00 01 F3. Because the number leads, the records of one table
// stay together after sorting, grouped by kind.
std::string TableKey(std::uint32_t number, std::uint8_t kind) {
    std::string key;
    PutBe32(key, number);
    PutU8(key, kind);
    return key;
}

// Five 16-bit numbers come first, then the fields, then the keys. The fields and keys have no
// length of their own, so the order and the optional parts must stay exactly as written.
// components[k] runs parallel to the components of key k and holds indexes into table.fields.
std::string Definition(const TpsTableSpec& table, std::uint16_t record_length,
                       const std::vector<std::vector<std::size_t>>& components) {
    std::string out;
    PutLe16(out, 1);  // driver version: no BLOBs
    PutLe16(out, record_length);
    PutLe16(out, static_cast<std::uint32_t>(table.fields.size()));
    PutLe16(out, 0);  // memos
    PutLe16(out, static_cast<std::uint32_t>(table.keys.size()));
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const TpsFieldSpec& field = table.fields[i];
        PutU8(out, static_cast<std::uint8_t>(field.type));
        PutLe16(out, field.offset);
        PutZString(out, field.name);
        PutLe16(out, field.elements);
        PutLe16(out, field.length);
        PutLe16(out, 0);  // flags
        PutLe16(out, static_cast<std::uint32_t>(i));
        if (field.type == tps::FieldType::kDecimal) {
            PutU8(out, field.decimals);
            // The length covers all elements, so this is the size of one: length 20 with 4
            // elements gives 5. BuildTpsFile has already refused zero elements and uneven
            // divisions.
            PutU8(out, field.length / field.elements);
        } else if (IsText(field.type)) {
            PutLe16(out, field.length / field.elements);
            PutZString(out, "");  // no picture, hence one more byte
            PutU8(out, 0);
        }
    }
    for (std::size_t k = 0; k < table.keys.size(); ++k) {
        const TpsKeySpec& key = table.keys[k];
        PutZString(out, "");  // no external file, hence the mark
        PutU8(out, 1);
        PutZString(out, key.name);
        PutU8(out, key.flags);
        PutLe16(out, static_cast<std::uint32_t>(components[k].size()));
        for (std::size_t c = 0; c < components[k].size(); ++c) {
            PutLe16(out, static_cast<std::uint32_t>(components[k][c]));
            PutLe16(out, key.components[c].descending ? tps::kComponentDescending : 0);
        }
    }
    return out;
}

// One component of a key entry in the driver's sortable form: integers big-endian with the
// sign bit of signed types inverted, text padded to its size (in lower case for NOCASE keys),
// and every bit inverted for a descending component. Second result: whether it is empty.
std::pair<std::string, bool> KeyPart(const TpsFieldSpec& field, std::string_view bytes,
                                     bool no_case, bool descending) {
    std::string part;
    bool empty = true;
    switch (field.type) {
        case tps::FieldType::kShort:
        case tps::FieldType::kLong:
        case tps::FieldType::kByte:
        case tps::FieldType::kUShort:
        case tps::FieldType::kULong:
        case tps::FieldType::kDate:
        case tps::FieldType::kTime: {
            // A kShort of -2 is stored as FE FF, read as 0xFFFE and written as 7F FE; 1 becomes 80
            // 01. Byte comparison therefore puts -2 before 1, which the plain two's complement
            // bytes would not.
            std::uint32_t value = Le(bytes);
            // Emptiness is judged before the sign bit is flipped, since a zero is no longer zero
            // afterwards.
            empty = value == 0;
            if (field.type == tps::FieldType::kShort) value ^= 0x8000;
            if (field.type == tps::FieldType::kLong) value ^= 0x80000000u;
            for (std::size_t i = bytes.size(); i-- > 0;) PutU8(part, value >> (8 * i));
            break;
        }
        case tps::FieldType::kCString:
            // Whatever follows the terminator is replaced by zeros, so leftover bytes in the row
            // cannot make two equal texts differ in the key. Without a terminator the whole field
            // is taken.
            part = std::string(bytes.substr(0, bytes.find('\0')));
            empty = part.empty();
            part.resize(bytes.size(), '\0');
            break;
        case tps::FieldType::kString:
            part = std::string(bytes);
            // Fixed strings are padded with spaces, so one of nothing but spaces counts as empty.
            empty = part.find_first_not_of(' ') == std::string::npos;
            break;
        default:
            // The remaining types keep their row bytes as they are and count as empty when all of
            // them are zero.
            part = std::string(bytes);
            empty = part.find_first_not_of('\0') == std::string::npos;
            break;
    }
    if (no_case && IsText(field.type)) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The inversion comes last so that it covers the padding and the flipped sign bit too. A
    // descending kShort of 1 goes from 80 01 to 7F FE.
    if (descending) {
        for (char& c : part) c = static_cast<char>(~c);
    }
    return {part, empty};
}

// Counts below 128 take one byte. Larger ones put the low 7 bits in the first byte, marked with
// 0x80, and the rest in the second: 300 becomes AC 02. The count must not exceed kMaxCount, or its
// high bits are lost.
void PutCount(std::string& out, std::size_t count) {
    if (count < 0x80) {
        PutU8(out, static_cast<std::uint32_t>(count));
    } else {
        PutU8(out, static_cast<std::uint32_t>(count & 0x7F) | 0x80u);
        PutU8(out, static_cast<std::uint32_t>(count >> 7));
    }
}

// Run-length encoding: literal runs and repeats of the last byte written, alternating, the
// first a literal. A literal stops where a run of three or more equal bytes follows.
std::string Compress(std::string_view body) {
    std::string out;
    std::size_t i = 0;
    // Counts how many bytes directly after position at repeat the byte there, not counting that
    // byte itself.
    const auto run_after = [&](std::size_t at) {
        std::size_t run = 0;
        while (at + 1 + run < body.size() && body[at + 1 + run] == body[at]) ++run;
        return run;
    };
    while (i < body.size()) {
        const std::size_t start = i;
        // The first byte of a run belongs to the literal, because a repeat can only refer to the
        // last byte written. "xaaaaa" becomes 02 x a 04: a literal of two bytes, then four repeats
        // of a.
        do {
            ++i;
        } while (i < body.size() && i - start < kMaxCount && run_after(i - 1) < 3);
        PutCount(out, i - start);
        out.append(body.substr(start, i - start));
        // A body that ends inside a literal has no repeat count after it.
        if (i == body.size()) break;
        const char last = body[i - 1];
        std::size_t repeat = 0;
        while (i < body.size() && repeat < kMaxCount && body[i] == last) {
            ++repeat;
            ++i;
        }
        // When a literal stopped at kMaxCount the repeat may be 0. It is written all the same, or
        // the next literal count would stand in the place of a repeat count.
        PutCount(out, repeat);
    }
    return out;
}

// The record stream of one page: each record shares as much of the previous payload as it
// can (up to 63 bytes) and repeats a length only when it changes.
std::string RecordStream(const std::vector<Record>& records, std::size_t& expanded_size) {
    std::string out;
    // Adds up the page as if no record shared or left out anything; PageHeader gets it as a size
    // of its own.
    expanded_size = kPageHeaderSize;
    std::string previous;
    std::size_t previous_key_length = 0;
    bool first = true;
    for (const auto& [key, value] : records) {
        const std::string payload = key + value;
        std::size_t shared = 0;
        // The limit of 63 is what fits in the low six bits of the flag byte. The comparison covers
        // key and value as one string, so sharing may run past the end of the key.
        while (!first && shared < 63 && shared < payload.size() && shared < previous.size() &&
               payload[shared] == previous[shared]) {
            ++shared;
        }
        // The first record of a page has nothing before it to lean on, so it shares no bytes and
        // gives both lengths; its flag byte is 0xC0.
        const bool new_length = first || payload.size() != previous.size();
        const bool new_key_length = first || key.size() != previous_key_length;
        PutU8(out, static_cast<std::uint32_t>(shared) | (new_length ? 0x80u : 0u) |
                       (new_key_length ? 0x40u : 0u));
        if (new_length) PutLe16(out, static_cast<std::uint32_t>(payload.size()));
        if (new_key_length) PutLe16(out, static_cast<std::uint32_t>(key.size()));
        // Writes only what follows the shared part. After payload "abcd", a payload "abxy" with
        // the same key length is stored as 02 x y.
        out.append(payload, shared);
        // The 5 stands for the flag byte and the two 16-bit lengths.
        expanded_size += 5 + payload.size();
        previous = payload;
        previous_key_length = key.size();
        first = false;
    }
    return out;
}

struct Page {
    std::string bytes;  // header and stored body
    std::string first_key;
};

// The stored and unpacked sizes must already include the header itself; the callers add
// kPageHeaderSize.
std::string PageHeader(std::size_t stored, std::size_t unpacked, std::size_t expanded,
                       std::size_t entries, std::uint8_t level) {
    // These fields are 16 bits wide and PutLe16 would silently cut a larger number, so a page with
    // an oversized record is refused here.
    if (stored > 0xFFFF || unpacked > 0xFFFF || expanded > 0xFFFF || entries > 0xFFFF) {
        throw std::invalid_argument("a page of the TopSpeed file would be too large");
    }
    std::string header;
    PutLe32(header, 0);  // the page's offset, set when it is placed
    PutLe16(header, static_cast<std::uint32_t>(stored));
    PutLe16(header, static_cast<std::uint32_t>(unpacked));
    PutLe16(header, static_cast<std::uint32_t>(expanded));
    PutLe16(header, static_cast<std::uint32_t>(entries));
    PutU8(header, level);
    return header;
}

// Needs at least one record, because the first key is taken from the front.
Page LeafPage(const std::vector<Record>& records) {
    std::size_t expanded = 0;
    const std::string body = RecordStream(records, expanded);
    const std::string packed = Compress(body);
    // The stream is kept as it is when compression does not make it shorter, and the stored and
    // unpacked sizes in the header are then equal.
    const std::string& stored = packed.size() < body.size() ? packed : body;
    Page page;
    page.bytes = PageHeader(kPageHeaderSize + stored.size(), kPageHeaderSize + body.size(),
                            expanded, records.size(), 0) +
                 stored;
    page.first_key = records.front().first;
    return page;
}

// Splits records into groups whose pages stay near the driver's page size.
template <typename Item, typename SizeOf>
std::vector<std::vector<Item>> Group(const std::vector<Item>& items, SizeOf size_of) {
    // Starts with one group, so an empty list of items still gives one empty group.
    std::vector<std::vector<Item>> groups(1);
    std::size_t size = kPageHeaderSize;
    for (const Item& item : items) {
        const std::size_t item_size = size_of(item);
        // With 4013 bytes collected, an item of 100 would reach 4113 and opens a new group. An
        // empty group takes an item of any size, so an oversized one is still placed.
        if (!groups.back().empty() && size + item_size > kPageTarget) {
            groups.emplace_back();
            size = kPageHeaderSize;
        }
        groups.back().push_back(item);
        size += item_size;
    }
    return groups;
}

}  // namespace

// Works in stages that depend on each other: fields and key components are checked, records
// collected, sorted, packed into pages and joined by nodes, then placed, and the header is filled
// in last because it needs the final size and the root's place.
std::string BuildTpsFile(const TpsTableSpec& table) {
    std::uint16_t record_length = 0;
    for (const TpsFieldSpec& field : table.fields) {
        // Zero is tested first, since the remainder of a division by zero is undefined.
        if (field.elements == 0 || field.length % field.elements != 0) {
            throw std::invalid_argument("field " + field.name + " has a wrong element count");
        }
        // Takes the furthest end of any field, so the fields may be listed in any order: offset 4
        // with length 20 gives 24.
        record_length = std::max<std::uint16_t>(
            record_length, static_cast<std::uint16_t>(field.offset + field.length));
    }
    if (table.record_length) record_length = *table.record_length;
    std::vector<std::vector<std::size_t>> components(table.keys.size());
    for (std::size_t k = 0; k < table.keys.size(); ++k) {
        for (const TpsKeyComponentSpec& component : table.keys[k].components) {
            const auto field = std::find_if(
                table.fields.begin(), table.fields.end(),
                [&](const TpsFieldSpec& candidate) { return candidate.name == component.field; });
            if (field == table.fields.end()) {
                throw std::invalid_argument("key " + table.keys[k].name + " names no field " +
                                            component.field);
            }
            // The definition stores field numbers, not names, so each component name is turned
            // into its index once and used again for the key entries.
            components[k].push_back(static_cast<std::size_t>(field - table.fields.begin()));
        }
    }

    // An empty key sorts before every other. The record also means the list is never empty, so a
    // table without rows still gets pages.
    std::vector<Record> records = {{"", ""}};  // the low sentinel
    std::vector<std::uint32_t> key_entries(table.keys.size(), 0);
    std::uint32_t record_number = table.first_record_number;
    for (const std::string& row : table.rows) {
        if (row.size() != record_length) {
            throw std::invalid_argument("a row of " + std::to_string(row.size()) +
                                        " bytes in a table of record length " +
                                        std::to_string(record_length));
        }
        std::string key = TableKey(table.number, kKindData);
        // The number is big-endian, so the sort below keeps the rows in the order they were given.
        PutBe32(key, record_number);
        records.emplace_back(key, row);
        for (std::size_t k = 0; k < table.keys.size(); ++k) {
            const TpsKeySpec& spec = table.keys[k];
            // The position of the key takes the place of the record kind, so entries of keys
            // numbered below 0xF3 sort before the data records.
            std::string entry = TableKey(table.number, static_cast<std::uint8_t>(k));
            bool all_empty = true;
            for (std::size_t c = 0; c < components[k].size(); ++c) {
                const TpsFieldSpec& field = table.fields[components[k][c]];
                // Only the first element of an array field goes into the key, since the slice is
                // one element long.
                const auto [part, empty] = KeyPart(
                    field,
                    std::string_view(row).substr(field.offset, field.length / field.elements),
                    (spec.flags & tps::kKeyNoCase) != 0, spec.components[c].descending);
                entry += part;
                all_empty = all_empty && empty;
            }
            // An optional key leaves out a row whose components are all empty. The skip comes
            // before the counter, so the count record matches the entries really written.
            if ((spec.flags & tps::kKeyOptional) != 0 && all_empty) continue;
            std::string number;
            PutBe32(number, record_number);
            // With duplicates allowed the record number is part of the key, which keeps equal
            // field values apart. Otherwise it is the value, so two equal entries collide and are
            // caught after the sort.
            if ((spec.flags & tps::kKeyDuplicates) != 0) {
                records.emplace_back(entry + number, "");
            } else {
                records.emplace_back(entry, number);
            }
            ++key_entries[k];
        }
        ++record_number;
    }
    // The subject says what is counted: the number of a key, or kKindData for the rows.
    const auto count_record = [&](std::uint8_t subject, std::uint32_t count) {
        std::string key = TableKey(table.number, kKindMetadata);
        PutU8(key, subject);
        std::string value;
        PutLe32(value, count);
        PutLe32(value, 0);
        records.emplace_back(key, value);
    };
    for (std::size_t k = 0; k < table.keys.size(); ++k) {
        count_record(static_cast<std::uint8_t>(k), key_entries[k]);
    }
    count_record(kKindData, static_cast<std::uint32_t>(table.rows.size()));
    const std::string definition = Definition(table, record_length, components);
    // A definition of 1100 bytes is cut into parts 0, 1 and 2 of 512, 512 and 76 bytes. One of
    // exactly 1024 bytes gives two parts and no empty third.
    for (std::size_t part = 0; part * kDefinitionPart < definition.size(); ++part) {
        std::string key = TableKey(table.number, kKindDefinition);
        PutLe16(key, static_cast<std::uint32_t>(part));
        records.emplace_back(key, definition.substr(part * kDefinitionPart, kDefinitionPart));
    }
    std::string name_value;
    PutBe32(name_value, table.number);
    // This key begins with 0xFE instead of a table number, and the number is the value, so a name
    // leads to its table.
    records.emplace_back("\xFE" + table.name, name_value);

    // Strings compare as unsigned bytes here. The order is what lets neighbours share prefixes and
    // lets a node tell its children apart by their first keys.
    std::sort(records.begin(), records.end());
    // After the sort equal keys stand next to each other, so comparing neighbours finds them all.
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].first == records[i - 1].first) {
            throw std::invalid_argument("two equal entries in a key without duplicates");
        }
    }

    // Leaves first, then each level of nodes over the one below, up to a single root.
    std::vector<Page> pages;
    // Holds indexes and not pointers, because pages grows while the levels are built and may move
    // its elements.
    std::vector<std::size_t> level_pages;
    for (const std::vector<Record>& group :
         Group(records, [](const Record& r) { return 5 + r.first.size() + r.second.size(); })) {
        level_pages.push_back(pages.size());
        pages.push_back(LeafPage(group));
    }
    std::uint8_t level = 0;
    std::vector<std::vector<std::size_t>> node_children;  // by page: its child pages
    // If all records fit in one leaf this loop does not run, and that leaf at level 0 is the root.
    while (level_pages.size() > 1) {
        ++level;
        std::vector<std::size_t> next_level;
        // Each child costs a 4-byte reference, the 5 bytes of record overhead and its first key.
        // The empty first separator makes the real node slightly smaller than this estimate.
        for (const std::vector<std::size_t>& children : Group(level_pages, [&](std::size_t page) {
                 return 4 + 5 + pages[page].first_key.size();
             })) {
            std::vector<Record> separators;
            for (std::size_t j = 0; j < children.size(); ++j) {
                // Separator 0 is empty; the others are the first key below their child.
                separators.emplace_back(j == 0 ? "" : pages[children[j]].first_key, "");
            }
            std::size_t expanded = 0;
            const std::string stream = RecordStream(separators, expanded);
            const std::size_t size = kPageHeaderSize + 4 * children.size() + stream.size();
            Page node;
            // Nodes are not compressed, so the stored and unpacked sizes are the same number.
            node.bytes =
                PageHeader(size, size, expanded + 4 * children.size(), children.size(), level);
            // The children have no place in the file yet, so zeros hold the room until the pages
            // are placed.
            node.bytes += std::string(4 * children.size(), '\0');  // child references, later
            node.bytes += stream;
            // Taken from the leftmost child and not from the separators, whose first is empty; the
            // next level up needs the real key.
            node.first_key = pages[children.front()].first_key;
            next_level.push_back(pages.size());
            // The list is indexed by page number, so pages that are leaves get an empty entry.
            node_children.resize(pages.size() + 1);
            node_children[pages.size()] = children;
            pages.push_back(node);
        }
        level_pages = next_level;
    }
    // Makes the list cover every page even when no node was made, because the placing loop reads
    // it for each page.
    node_children.resize(pages.size());

    // Place the pages one after another on 256-byte boundaries.
    std::vector<std::uint32_t> refs(pages.size());
    std::uint32_t next_ref = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        refs[i] = next_ref;
        // Rounds up to whole units: 256 bytes take 1 and 257 take 2.
        next_ref += static_cast<std::uint32_t>((pages[i].bytes.size() + kUnit - 1) / kUnit);
    }
    // The file starts out as zeros, which become the padding between the end of a page and the
    // next boundary.
    std::string file(kHeaderSize + std::size_t{next_ref} * kUnit, '\0');
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string& bytes = pages[i].bytes;
        // Reference 3 is the byte offset 0x200 + 3 * 0x100 = 0x500. A page records its own place
        // as a byte offset but its children as references.
        const std::uint32_t offset = static_cast<std::uint32_t>(kHeaderSize + refs[i] * kUnit);
        std::string self;
        PutLe32(self, offset);
        bytes.replace(0, 4, self);
        // Runs only for nodes. All references are known by now, so the order in which parents and
        // children were placed does not matter.
        for (std::size_t j = 0; j < node_children[i].size(); ++j) {
            std::string child;
            PutLe32(child, refs[node_children[i][j]]);
            bytes.replace(kPageHeaderSize + 4 * j, 4, child);
        }
        file.replace(offset, bytes.size(), bytes);
    }

    std::string header;
    PutLe32(header, 0);
    PutLe16(header, kHeaderSize);
    PutLe32(header, static_cast<std::uint32_t>(file.size()));
    PutLe32(header, static_cast<std::uint32_t>(file.size()));
    header += "tOpS";
    PutLe16(header, 0);
    // The counter already stands one past the last row. Without rows this is the number before
    // first_record_number, 1 by default.
    PutBe32(header, record_number - 1);  // the last record number issued
    PutLe32(header, static_cast<std::uint32_t>(table.rows.size()) + 1);  // changes made
    PutLe32(header, refs.back());  // the root is the last page placed
    // One block holds every page; the first entry is empty and the unused ones all point
    // at the end of the file, as the driver leaves them.
    for (const bool ends : {false, true}) {
        // All 60 starts are written first and then all 60 ends, not in pairs. Entry 1 runs from 0
        // to next_ref, so with 7 units in use it is 0 and 7, and entries 2 to 59 are 7 and 7.
        for (std::size_t entry = 0; entry < 60; ++entry) {
            const std::uint32_t start = entry <= 1 ? 0 : next_ref;
            const std::uint32_t end = entry == 0 ? 0 : next_ref;
            PutLe32(header, ends ? end : start);
        }
    }
    // The header is as long as the room kept for it, so this overwrites zeros and moves no page.
    file.replace(0, header.size(), header);
    return file;
}

void WriteTpsFile(const std::filesystem::path& path, const TpsTableSpec& table) {
    // The bytes are made before the file is opened, so a table that is refused leaves an existing
    // file untouched.
    const std::string bytes = BuildTpsFile(table);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write then does nothing, so this
    // one test covers both.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing_support
