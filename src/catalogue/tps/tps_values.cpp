// Field values of TopSpeed records decoded by their stored types, the lookups by name, and
// the conversion between Windows code page 1252 and UTF-8.
#include <bit>

#include "catalogue/tps/tps_internal.h"
#include "platform/text.h"

namespace catalogue::tps {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    // Both names are folded before comparing, so neither the caller's spelling nor the stored one
    // has to be in a given case.
    return platform::UpperCase(a) == platform::UpperCase(b);
}

platform::Status Damaged(const std::string& path, const Table& table, std::uint32_t record,
                         const std::string& what) {
    return platform::Status::Corrupt("damaged TopSpeed file: record " + std::to_string(record) +
                                         " of table " + table.name + ": " + what,
                                     path);
}

// DECIMAL: packed decimal digits, the first nibble the sign (zero for positive).
bool DecimalText(std::string_view bytes, std::uint8_t decimals, std::string& text) {
    // Needs at least one byte, and decimals no greater than the 2 * size - 1 digits present, or
    // the split point below would wrap. Bytes 06 60 20 with two decimals give sign 0 and digits
    // 66020, so "660.20".
    std::string digits;
    for (std::size_t i = 1; i < 2 * bytes.size(); ++i) {
        const std::uint8_t byte = internal::U8(bytes, i / 2);
        // Counting starts at nibble 1 because nibble 0 is the sign. An odd i is the low half of
        // its byte and an even i the high half.
        const std::uint8_t nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        if (nibble > 9) return false;
        digits += static_cast<char>('0' + nibble);
    }
    const std::size_t point = digits.size() - decimals;
    std::string whole = digits.substr(0, point);
    // Leading zeros go from the whole part only. Digits 00026 with two decimals leave it empty,
    // and the next line puts back one zero, giving "0.26".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    text = whole.empty() ? "0" : whole;
    if (decimals > 0) text += "." + digits.substr(point);
    const bool negative = (internal::U8(bytes, 0) >> 4) != 0;
    // The test looks at every digit, not just the whole part: -0.26 keeps its sign, while a zero
    // stored with a negative sign comes out unsigned.
    if (negative && digits.find_first_not_of('0') != std::string::npos) text.insert(0, "-");
    return true;
}

}  // namespace

std::string FieldTypeName(FieldType type, std::uint8_t type_code) {
    switch (type) {
        case FieldType::kByte: return "BYTE";
        case FieldType::kShort: return "SHORT";
        case FieldType::kUShort: return "USHORT";
        case FieldType::kDate: return "DATE";
        case FieldType::kTime: return "TIME";
        case FieldType::kLong: return "LONG";
        case FieldType::kULong: return "ULONG";
        case FieldType::kSReal: return "SREAL";
        case FieldType::kReal: return "REAL";
        case FieldType::kDecimal: return "DECIMAL";
        case FieldType::kString: return "STRING";
        case FieldType::kCString: return "CSTRING";
        case FieldType::kPString: return "PSTRING";
        case FieldType::kGroup: return "GROUP";
        case FieldType::kUnknown: break;
    }
    // Reached for kUnknown, the one case that breaks out of the switch. The code is written as two
    // hex digits, high nibble first.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("TYPE 0x") + kDigits[type_code >> 4] + kDigits[type_code & 0x0F];
}

std::size_t Field::ValueCount() const {
    // Starting at 1 makes a field without dimensions count as a single value.
    std::size_t count = 1;
    for (const Dimension& dimension : dimensions) count *= dimension.count;
    return count;
}

std::uint32_t Field::ValueOffset(std::size_t i) const {
    std::uint32_t at = offset;
    // Peels the index apart from the innermost dimension outwards. With counts 2 and 6, strides
    // 120 and 20 and offset 10, value 7 is inner element 1 (+20) of outer element 1 (+120), so it
    // lies at 150.
    for (std::size_t d = dimensions.size(); d-- > 0;) {
        at += static_cast<std::uint32_t>(i % dimensions[d].count) * dimensions[d].stride;
        i /= dimensions[d].count;
    }
    return at;
}

const Field* Table::FindField(std::string_view wanted) const {
    for (const Field& field : fields) {
        // The first match in definition order wins. The pointer leads into the table's own vector,
        // which is what the identity check in Row::Get needs.
        if (SameName(field.name, wanted)) return &field;
    }
    return nullptr;
}

const Memo* Table::FindMemo(std::string_view wanted) const {
    for (const Memo& memo : memos) {
        if (SameName(memo.name, wanted)) return &memo;
    }
    return nullptr;
}

platform::StoredTime Time::Stored() const {
    // Mirrors the kTime case of Row::Get, where byte 3 holds the hours and byte 0 the hundredths:
    // 13:05:00.00 gives 0x0D050000.
    return static_cast<platform::StoredTime>(hours) << 24 |
           static_cast<platform::StoredTime>(minutes) << 16 |
           static_cast<platform::StoredTime>(seconds) << 8 |
           static_cast<platform::StoredTime>(hundredths);
}

// A default-made Row has a null file_, so this needs a row that a cursor has filled.
const Table& Row::table() const { return file_->tables[table_index_]; }

platform::Result<Value> Row::Get(const Field& field, std::size_t element) const {
    const Table& owner = table();
    // Membership is decided by address, so a copy of a Field is refused even when its contents are
    // equal. The index is bounded first to keep the subscript in range.
    if (field.index >= owner.fields.size() || &owner.fields[field.index] != &field) {
        return platform::Status::InvalidArgument(
            "field " + field.name + " is not a field of table " + owner.name, file_->path);
    }
    if (element >= field.ValueCount()) {
        return platform::Status::InvalidArgument(
            "field " + field.name + " has no element " + std::to_string(element + 1), file_->path);
    }
    const std::size_t at = field.ValueOffset(element);
    // The reads below take fixed widths from this view, so element_length must match the type, for
    // example 4 bytes for a LONG and 8 for a REAL.
    assert(at + field.element_length <= image_.size());
    const std::string_view bytes = std::string_view(image_).substr(at, field.element_length);
    using internal::Le16;
    using internal::Le32;
    switch (field.type) {
        case FieldType::kByte: return Value(std::int64_t{internal::U8(bytes, 0)});
        case FieldType::kShort:
            // The cast to a signed 16-bit type restores the sign before widening: FF FF is -1 here
            // but 65535 as a USHORT.
            return Value(std::int64_t{static_cast<std::int16_t>(Le16(bytes, 0))});
        case FieldType::kUShort: return Value(std::int64_t{Le16(bytes, 0)});
        case FieldType::kLong:
            return Value(std::int64_t{static_cast<std::int32_t>(Le32(bytes, 0))});
        case FieldType::kULong: return Value(std::int64_t{Le32(bytes, 0)});
        case FieldType::kSReal:
            return Value(static_cast<double>(std::bit_cast<float>(Le32(bytes, 0))));
        case FieldType::kReal: {
            // The high half is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined.
            const std::uint64_t bits = Le32(bytes, 0) | std::uint64_t{Le32(bytes, 4)} << 32;
            return Value(std::bit_cast<double>(bits));
        }
        case FieldType::kDecimal: {
            Decimal decimal;
            if (!DecimalText(bytes, field.decimals, decimal.text)) {
                return Damaged(file_->path, owner, record_number_,
                               "DECIMAL field " + field.name + " holds a digit above 9");
            }
            return Value(std::move(decimal));
        }
        case FieldType::kString: return Value(internal::Cp1252ToUtf8(bytes));
        case FieldType::kCString:
            // Without a zero byte find returns npos, and substr then takes the whole element.
            return Value(internal::Cp1252ToUtf8(bytes.substr(0, bytes.find('\0'))));
        case FieldType::kPString: {
            const std::size_t count = internal::U8(bytes, 0);
            // The element includes its count byte, so 21 bytes hold at most 20 characters and a
            // count of 21 is already too many.
            if (count >= bytes.size()) {
                return Damaged(file_->path, owner, record_number_,
                               "PSTRING field " + field.name + " counts " + std::to_string(count) +
                                   " characters, more than it holds");
            }
            return Value(internal::Cp1252ToUtf8(bytes.substr(1, count)));
        }
        case FieldType::kDate: {
            if (Le32(bytes, 0) == 0) return Value(NoDate{});
            return Value(platform::CivilDate{Le16(bytes, 2), internal::U8(bytes, 1),
                                             internal::U8(bytes, 0)});
        }
        case FieldType::kTime: {
            // Midnight exactly is also four zero bytes, so it comes out as NoTime.
            if (Le32(bytes, 0) == 0) return Value(NoTime{});
            return Value(Time{internal::U8(bytes, 3), internal::U8(bytes, 2),
                              internal::U8(bytes, 1), internal::U8(bytes, 0)});
        }
        case FieldType::kGroup:
        case FieldType::kUnknown: break;
    }
    // Groups and unknown types yield their raw bytes, which for a group are the images of its
    // members.
    return Value(Bytes{std::string(bytes)});
}

platform::Result<Value> Row::Get(const Memo& memo) const {
    const Table& owner = table();
    if (memo.index >= owner.memos.size() || &owner.memos[memo.index] != &memo) {
        return platform::Status::InvalidArgument(
            "memo " + memo.name + " is not a memo of table " + owner.name, file_->path);
    }
    // Relies on memos_ having one entry for each of the table's memos, in the same order.
    const std::string& raw = memos_[memo.index];
    if (memo.is_blob() || (memo.flags & kMemoIsBinary) != 0) return Value(Bytes{raw});
    return Value(internal::Cp1252ToUtf8(raw));
}

platform::Result<Value> Row::Get(std::string_view name, std::size_t element) const {
    const Table& owner = table();
    // Fields are searched before memos, so a field hides a memo of the same name. Both lookups
    // return pointers into this row's table, so the overloads accept them.
    if (const Field* field = owner.FindField(name)) return Get(*field, element);
    if (const Memo* memo = owner.FindMemo(name)) return Get(*memo);
    return platform::Status::NotFound("table " + owner.name + " has no field " + std::string(name),
                                      file_->path);
}

}  // namespace catalogue::tps
