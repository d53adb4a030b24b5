// A read-only reader of TopSpeed (.TPS) files, the keyed-record files in which earlier
// installations kept their catalogue. It opens a file (plain, or encrypted with an owner),
// lists its tables with their fields, memos and keys, and hands out each table's rows in
// stored order with every field decoded by its stored type; text comes out as UTF-8 converted
// from Windows code page 1252.
//
// What it does: it checks the header, walks the page tree from its root, expands the pages,
// and checks every length, offset and count it takes from the file before using it. A damaged,
// truncated or hostile file gives a Status of kind kCorrupt naming the file and what is wrong,
// never a crash, a hang or made-up rows. An encrypted file opened without an owner, or with a
// wrong one, gives kInvalidArgument. The file is read once, whole, into memory and never
// written; memory stays within a small multiple of the expanded data.
//
// What it leaves to the caller: which table to read and what its fields mean (a LONG that
// holds a day number looks like any other LONG), what to do when the row count the file
// records disagrees with the rows found, and key entries, which it does not read (the key
// descriptors are listed, so a caller can rebuild the keys). Objects are not thread-safe; a
// TpsFile and what it hands out may be used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/status.h"

namespace catalogue::tps {

// True when `first_bytes` (the first 512 bytes of a file, or more) are the header of a
// TopSpeed file: a plain header by its fixed marks, an encrypted one by the pattern its block
// table leaves in the ciphertext. False for a SQLite file and for fewer than 512 bytes.
bool LooksLikeTopSpeed(std::string_view first_bytes);

// Stored field types, by their codes in the file.
enum class FieldType : std::uint8_t {
    kByte = 0x01,
    kShort = 0x02,
    kUShort = 0x03,
    kDate = 0x04,
    kTime = 0x05,
    kLong = 0x06,
    kULong = 0x07,
    kSReal = 0x08,
    kReal = 0x09,
    kDecimal = 0x0A,
    kString = 0x12,
    kCString = 0x13,
    kPString = 0x14,
    kGroup = 0x16,
    kUnknown = 0xFF,  // any other code (kept in Field::type_code); its bytes come out as Bytes
};

// "LONG", "CSTRING", ...; "TYPE 0x2A" for an unknown code.
std::string FieldTypeName(FieldType type, std::uint8_t type_code);

// One step of an array: `count` elements, `stride` bytes apart.
struct Dimension {
    std::uint32_t count = 1;
    std::uint32_t stride = 0;
};

struct Field {
    std::string name;  // as stored, with its prefix: "HIS2:ARCHIVO"
    FieldType type = FieldType::kUnknown;
    std::uint8_t type_code = 0;
    std::uint16_t number = 0;          // the ordinal that key components refer to
    std::size_t index = 0;             // position in Table::fields
    std::uint32_t offset = 0;          // of element 0 in the record
    std::uint32_t length = 0;          // bytes of all its own elements together
    std::uint32_t elements = 1;        // its own element count (DIM(2,3) is stored as 6)
    std::uint32_t element_length = 0;  // bytes of one element
    std::uint8_t decimals = 0;         // DECIMAL: digits after the decimal point
    std::uint16_t flags = 0;           // as stored; no meaning is known
    // Index in Table::fields of the innermost GROUP this field is a member of.
    std::optional<std::size_t> group;
    // Its values as arrays, outermost first: one entry per enclosing array of groups, then its
    // own elements. A member of GROUP,DIM(2) that is itself STRING(20),DIM(6) has 12 values.
    std::vector<Dimension> dimensions;

    // Number of values: the product of the dimensions' counts.
    std::size_t ValueCount() const;
    // Offset in the record of value `i` (0 ≤ i < ValueCount()), counted row-major.
    std::uint32_t ValueOffset(std::size_t i) const;
};

inline constexpr std::uint16_t kMemoIsBlob = 0x04;
inline constexpr std::uint16_t kMemoIsBinary = 0x02;

// A MEMO or BLOB: its value lives outside the record image.
struct Memo {
    std::string name;
    std::size_t index = 0;     // position in Table::memos
    std::uint16_t length = 0;  // declared maximum size of a MEMO; 0 for a BLOB
    std::uint16_t flags = 0;   // kMemoIsBlob, kMemoIsBinary, others as stored

    bool is_blob() const { return (flags & kMemoIsBlob) != 0; }
};

inline constexpr std::uint8_t kKeyDuplicates = 0x01;  // duplicates allowed
inline constexpr std::uint8_t kKeyOptional = 0x02;    // rows with all key fields empty left out
inline constexpr std::uint8_t kKeyNoCase = 0x04;      // text compared ignoring case
inline constexpr std::uint8_t kKeyPrimary = 0x10;
inline constexpr std::uint16_t kComponentDescending = 0x01;

struct KeyComponent {
    std::uint16_t field_number = 0;  // Field::number
    std::size_t field = 0;           // index in Table::fields of that field
    std::uint16_t flags = 0;         // kComponentDescending, others as stored

    bool descending() const { return (flags & kComponentDescending) != 0; }
};

struct Key {
    std::string name;  // as stored; often, not always, with the prefix
    std::uint8_t flags = 0;
    std::vector<KeyComponent> components;  // may be empty (a dynamic index)
};

struct Table {
    std::uint32_t number = 0;  // arbitrary, as stored: never assume 1
    std::string name;          // "UNNAMED" for the ordinary table of a file
    std::uint16_t driver_version = 0;
    std::uint32_t record_length = 0;
    std::vector<Field> fields;  // in definition order
    std::vector<Memo> memos;
    std::vector<Key> keys;
    std::size_t row_count = 0;  // data records found in the file
    // The row count the file itself records, when it records one. A caller may treat a
    // difference from row_count as damage.
    std::optional<std::uint32_t> recorded_row_count;

    // Lookups ignoring letter case, by the full stored name ("his2:archivo").
    const Field* FindField(std::string_view wanted) const;
    const Memo* FindMemo(std::string_view wanted) const;
};

// A decoded value, by stored type:
//   BYTE, SHORT, USHORT, LONG, ULONG   std::int64_t
//   SREAL, REAL                        double
//   DECIMAL                            Decimal (exact text)
//   STRING, CSTRING, PSTRING, MEMO     std::string (UTF-8)
//   DATE                               platform::CivilDate as stored, or NoDate for zero
//   TIME                               Time, or NoTime for four zero bytes
//   GROUP, BLOB, BINARY MEMO, unknown  Bytes
struct Decimal {
    std::string text;  // "-0.26", "660.20": a sign only when negative, and every decimal
    friend bool operator==(const Decimal&, const Decimal&) = default;
};
struct Time {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    friend bool operator==(const Time&, const Time&) = default;
    // The four stored bytes as a little-endian number, the catalogue's stored time.
    platform::StoredTime Stored() const;
};
struct NoDate {
    friend bool operator==(NoDate, NoDate) = default;
};
struct NoTime {
    friend bool operator==(NoTime, NoTime) = default;
};
struct Bytes {
    std::string data;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};
using Value = std::variant<std::int64_t, double, Decimal, std::string, platform::CivilDate, NoDate,
                           Time, NoTime, Bytes>;

namespace internal {
struct FileContents;

// The records of one expanded leaf page: payloads back to back, and where each one lies.
struct PageRecords {
    struct Span {
        std::size_t offset = 0;
        std::size_t key_length = 0;
        std::size_t length = 0;
    };
    std::string bytes;
    std::vector<Span> records;

    std::string_view Key(const Span& span) const {
        return std::string_view(bytes).substr(span.offset, span.key_length);
    }
    std::string_view Payload(const Span& span) const {
        return std::string_view(bytes).substr(span.offset, span.length);
    }
};
}  // namespace internal

// One data record of a table. Copyable; keeps what it needs of its file alive.
class Row {
public:
    std::uint32_t record_number() const { return record_number_; }
    // The record image: exactly Table::record_length bytes.
    std::string_view image() const { return image_; }

    // Value `element` (0 ≤ element < field.ValueCount()) of one of this row's table's fields.
    // kInvalidArgument for a field of another table or an element out of range; kCorrupt when
    // the stored bytes are no value of the type (a DECIMAL digit above 9).
    platform::Result<Value> Get(const Field& field, std::size_t element = 0) const;
    // A MEMO as text (a BINARY one as Bytes) or a BLOB as Bytes; empty when the row has none.
    platform::Result<Value> Get(const Memo& memo) const;
    // A field or memo found by name, ignoring letter case; kNotFound when there is none.
    platform::Result<Value> Get(std::string_view name, std::size_t element = 0) const;

private:
    friend class RowCursor;
    const Table& table() const;

    std::shared_ptr<const internal::FileContents> file_;
    std::size_t table_index_ = 0;
    std::uint32_t record_number_ = 0;
    std::string image_;
    std::vector<std::string> memos_;  // raw bytes by memo index; a BLOB without its count
};

// The rows of one table in stored order (ascending record number):
//     RowCursor rows = file.Rows(table);
//     while (rows.Next()) Use(rows.row());
//     if (!rows.status().ok()) ...
class RowCursor {
public:
    // Moves to the next row; false at the end or after an error (see status()).
    bool Next();
    const Row& row() const { return row_; }
    const platform::Status& status() const { return status_; }

private:
    friend class TpsFile;
    RowCursor(std::shared_ptr<const internal::FileContents> file, std::size_t table_index);

    std::shared_ptr<const internal::FileContents> file_;
    std::size_t table_index_ = 0;
    std::size_t next_leaf_ = 0;
    std::size_t end_leaf_ = 0;
    internal::PageRecords page_;
    std::size_t next_record_ = 0;
    Row row_;
    platform::Status status_;
};

// An opened TopSpeed file. Cheap to copy: copies share the file's contents.
class TpsFile {
public:
    // Reads the file at `native_path`. `owner` is the password of an encrypted file, as UTF-8;
    // it is ignored for a plain file. kNotFound or kIoError when the file cannot be read.
    static platform::Result<TpsFile> Open(const std::string& native_path,
                                          std::optional<std::string_view> owner = {});
    // The same from bytes in memory; `name` stands for the file in messages.
    static platform::Result<TpsFile> FromBytes(std::string bytes, std::string name,
                                               std::optional<std::string_view> owner = {});

    // Every table, in ascending table number.
    const std::vector<Table>& tables() const;
    // The table of that name, ignoring letter case, or null.
    const Table* FindTable(std::string_view name) const;
    // The rows of `table`, which must be one of tables().
    RowCursor Rows(const Table& table) const;

private:
    explicit TpsFile(std::shared_ptr<const internal::FileContents> contents)
        : contents_(std::move(contents)) {}
    std::shared_ptr<const internal::FileContents> contents_;
};

}  // namespace catalogue::tps
