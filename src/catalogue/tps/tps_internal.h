// Pieces of the TopSpeed reader shared by its source files: byte access, the file header,
// decryption, the page tree with its run-length expansion and record stream, the table
// definition and the text conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/tps/tps_reader.h"
#include "platform/status.h"
#include "platform/text.h"

namespace catalogue::tps::internal {

// Unchecked reads: the caller has checked that the bytes are there.
inline std::uint8_t U8(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}
inline std::uint16_t Le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(U8(bytes, at) | U8(bytes, at + 1) << 8);
}
inline std::uint16_t Be16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(U8(bytes, at) << 8 | U8(bytes, at + 1));
}
inline std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Le16(bytes, at)) |
           static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16;
}
inline std::uint32_t Be32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(Be16(bytes, at)) << 16 |
           static_cast<std::uint32_t>(Be16(bytes, at + 2));
}

// Checked sequential reads over a byte string; every read fails once the bytes run out.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}

    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    // Bytes up to a zero byte, which is consumed and not part of the value.
    bool ReadZString(std::string_view& value);
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

inline constexpr std::size_t kHeaderSize = 0x200;
inline constexpr std::size_t kPageUnit = 0x100;
inline constexpr std::size_t kPageHeaderSize = 13;

// A run of pages: file offsets [begin, end).
struct Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

struct FileHeader {
    std::uint64_t root = 0;     // file offset of the root page
    std::vector<Block> blocks;  // the non-empty ones
};

// Whether the first 512 bytes carry the fixed marks of a plain header.
bool HasPlainHeaderMarks(std::string_view first_bytes);
// Whether the first 512 bytes look like an encrypted header (see LooksLikeTopSpeed).
bool LooksEncrypted(std::string_view first_bytes);

// Checks the whole header against the file: marks, lengths, block table, root.
platform::Result<FileHeader> ReadHeader(std::string_view file, const std::string& path);

using CipherKey = std::array<std::uint32_t, 16>;
CipherKey DeriveKey(std::string_view owner_bytes);
// Decrypts one 64-byte block in place.
void DecryptBlock(const CipherKey& key, char* block);
// Decrypts the header and every block of the file in place. False, with `file` unusable,
// when the decrypted header is not a valid one (a wrong owner).
bool DecryptFile(std::string& file, std::string_view owner_bytes);

// Expands run-length encoded `packed` into exactly `size` bytes appended to `out`; on failure
// returns false with `error` saying why.
bool ExpandRuns(std::string_view packed, std::size_t size, std::string& out, std::string& error);

// Splits an expanded record stream of exactly `count` records, which must use every byte.
bool SplitRecords(std::string_view stream, std::size_t count, PageRecords& out, std::string& error);

// The file's bytes with its checked header, for walking the page tree.
struct PageSource {
    std::string_view file;
    const FileHeader& header;
    const std::string& path;
};

// File offsets of every leaf page reached from the root, in key order.
platform::Result<std::vector<std::uint64_t>> FindLeaves(const PageSource& source);
// The records of the leaf page at `offset`.
platform::Status ReadLeaf(const PageSource& source, std::uint64_t offset, PageRecords& out);

// Builds a table from its concatenated definition.
platform::Result<Table> ParseDefinition(std::string_view definition, std::uint32_t number,
                                        std::string name, const std::string& path);

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

// What a row cursor needs of a table beyond its definition.
struct TableRows {
    std::size_t first_leaf = 0;  // leaves [first_leaf, end_leaf) hold its data records
    std::size_t end_leaf = 0;
    // Memo values by (record number, memo index): the text, or a BLOB's bytes without count.
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::string> memos;
};

struct FileContents {
    std::string path;
    std::string bytes;  // decrypted when the file was encrypted
    FileHeader header;
    std::vector<std::uint64_t> leaves;
    std::vector<Table> tables;
    std::vector<TableRows> rows;  // parallel to tables

    PageSource Source() const { return PageSource{bytes, header, path}; }
};

// Data record keys: table number (big-endian), kind 0xF3, record number (big-endian).
inline constexpr std::uint8_t kKindData = 0xF3;
inline constexpr std::uint8_t kKindMetadata = 0xF6;
inline constexpr std::uint8_t kKindDefinition = 0xFA;
inline constexpr std::uint8_t kKindMemo = 0xFC;
inline constexpr std::uint8_t kTableNameMark = 0xFE;

}  // namespace catalogue::tps::internal
