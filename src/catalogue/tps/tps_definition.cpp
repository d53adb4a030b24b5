// The table definition of a TopSpeed file: its header, then field, memo and key descriptors
// back to back, checked so that every value a row yields lies inside the record.
#include "catalogue/tps/tps_internal.h"

namespace catalogue::tps::internal {
namespace {

// Bytes per element of the types whose size is fixed; 0 for the others.
std::uint32_t FixedSize(FieldType type) {
    // A 0 makes ReadField skip its size check, as for texts, decimals and groups, whose element
    // length is whatever the definition says.
    switch (type) {
        case FieldType::kByte: return 1;
        case FieldType::kShort:
        case FieldType::kUShort: return 2;
        case FieldType::kDate:
        case FieldType::kTime:
        case FieldType::kLong:
        case FieldType::kULong:
        case FieldType::kSReal: return 4;
        case FieldType::kReal: return 8;
        default: return 0;
    }
}

// A code outside the list is not an error: the field becomes kUnknown, keeps its raw code in
// type_code and is still placed in the record.
FieldType TypeOfCode(std::uint8_t code) {
    switch (code) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x12:
        case 0x13:
        case 0x14:
        case 0x16: return static_cast<FieldType>(code);
        default: return FieldType::kUnknown;
    }
}

// Descriptors of these types carry an element length and a picture after the common part, which
// ReadField must consume to reach the next descriptor.
bool IsText(FieldType type) {
    return type == FieldType::kString || type == FieldType::kCString || type == FieldType::kPString;
}

// Reads the definition once from front to back. The Read methods share one cursor and each leaves
// it at the start of the next descriptor, so they must run in file order. The first failure ends
// the parse, and no partly filled table is returned.
class DefinitionParser {
public:
    // The cursor looks into the caller's bytes and path_ is a reference, so both must outlive the
    // parser.
    DefinitionParser(std::string_view definition, std::uint32_t number, std::string name,
                     const std::string& path)
        : cursor_(definition), path_(path) {
        table_.number = number;
        table_.name = std::move(name);
    }

    platform::Result<Table> Parse() {
        std::uint16_t record_length = 0;
        std::uint16_t field_count = 0;
        std::uint16_t memo_count = 0;
        std::uint16_t key_count = 0;
        if (!cursor_.ReadU16(table_.driver_version) || !cursor_.ReadU16(record_length) ||
            !cursor_.ReadU16(field_count) || !cursor_.ReadU16(memo_count) ||
            !cursor_.ReadU16(key_count)) {
            return Fail("it ends inside its header");
        }
        table_.record_length = record_length;
        for (std::size_t i = 0; i < field_count; ++i) {
            if (platform::Status status = ReadField(i); !status.ok()) return status;
        }
        // Placing waits until all fields are read, because it holds references into table_.fields
        // that a further push_back could invalidate. It also needs the record length set above.
        if (platform::Status status = PlaceFields(); !status.ok()) return status;
        for (std::size_t i = 0; i < memo_count; ++i) {
            if (platform::Status status = ReadMemo(i); !status.ok()) return status;
        }
        for (std::size_t i = 0; i < key_count; ++i) {
            if (platform::Status status = ReadKey(); !status.ok()) return status;
        }
        // Leftover bytes mean that a count or a descriptor does not fit the data, so what was read
        // cannot be relied on either.
        if (cursor_.remaining() != 0) {
            return Fail(std::to_string(cursor_.remaining()) + " stray bytes after the last key");
        }
        // Moving the table out leaves the parser empty, so Parse can be called only once.
        return std::move(table_);
    }

private:
    platform::Status Fail(const std::string& what) const {
        return platform::Status::Corrupt("damaged TopSpeed file: the definition of table " +
                                             table_.name + " (number " +
                                             std::to_string(table_.number) + "): " + what,
                                         path_);
    }

    std::string Text(std::string_view bytes) const { return Cp1252ToUtf8(bytes); }

    platform::Status ReadField(std::size_t index) {
        // Messages use the 1-based position until the name has been read, and the name from then
        // on.
        const std::string which = "field " + std::to_string(index + 1);
        Field field;
        field.index = index;
        std::uint16_t offset = 0;
        std::uint16_t elements = 0;
        std::uint16_t length = 0;
        std::string_view name;
        if (!cursor_.ReadU8(field.type_code) || !cursor_.ReadU16(offset) ||
            !cursor_.ReadZString(name) || !cursor_.ReadU16(elements) || !cursor_.ReadU16(length) ||
            !cursor_.ReadU16(field.flags) || !cursor_.ReadU16(field.number)) {
            return Fail("it ends inside " + which);
        }
        field.name = Text(name);
        field.type = TypeOfCode(field.type_code);
        field.offset = offset;
        field.elements = elements;
        field.length = length;
        const std::string named = "field " + field.name;
        // Must come before the division by elements below.
        if (elements == 0) return Fail(named + " has no elements");
        if (field.type == FieldType::kDecimal) {
            std::uint8_t element_length = 0;
            if (!cursor_.ReadU8(field.decimals) || !cursor_.ReadU8(element_length)) {
                return Fail("it ends inside " + named);
            }
            field.element_length = element_length;
        } else if (IsText(field.type)) {
            std::uint16_t element_length = 0;
            std::string_view picture;
            if (!cursor_.ReadU16(element_length) || !cursor_.ReadZString(picture)) {
                return Fail("it ends inside " + named);
            }
            std::uint8_t unused = 0;
            // An empty picture is followed by one more byte, a non-empty one is not. Leaving it
            // unread would shift every later descriptor by one.
            if (picture.empty() && !cursor_.ReadU8(unused)) {
                return Fail("it ends inside " + named);
            }
            field.element_length = element_length;
        } else {
            // The division may round down; the next check catches that. 10 bytes in 3 elements
            // give 3 each, and 3 * 3 is not 10.
            field.element_length = length / elements;
        }
        if (field.element_length == 0 ||
            static_cast<std::uint64_t>(field.element_length) * elements != length) {
            return Fail(named + " has " + std::to_string(elements) + " elements in " +
                        std::to_string(length) + " bytes");
        }
        // Two digits fit in a byte, less one half byte: 4 bytes hold 7 digits, so 8 decimals are
        // refused. The length is at least 1 here, so the subtraction cannot wrap.
        if (field.type == FieldType::kDecimal && field.decimals > 2 * field.element_length - 1) {
            return Fail(named + " has more decimals than digits");
        }
        const std::uint32_t fixed = FixedSize(field.type);
        if (fixed != 0 && field.element_length != fixed) {
            return Fail(named + " has " + std::to_string(field.element_length) +
                        " bytes per element, not " + std::to_string(fixed));
        }
        // Each field lands at the position equal to its index, which groups and key components
        // rely on to refer to it.
        table_.fields.push_back(std::move(field));
        return platform::Status::Ok();
    }

    // Works out group membership and the arrays each field's values form, and checks that
    // every value lies inside the record. A member of a group lies inside the group's first
    // element; members of an array of groups repeat with the group's elements.
    platform::Status PlaceFields() {
        // The groups around the current field, innermost last, as positions in table_.fields.
        std::vector<std::size_t> open_groups;
        for (Field& field : table_.fields) {
            while (!open_groups.empty()) {
                const Field& group = table_.fields[open_groups.back()];
                // Only the first element counts: for a group at offset 10 with 3 elements of 20
                // bytes, a 4-byte field at 14 is inside, while one at 70 closes the group.
                if (field.offset >= group.offset &&
                    field.offset + field.length <= group.offset + group.element_length) {
                    break;
                }
                open_groups.pop_back();
            }
            if (!open_groups.empty()) {
                const Field& group = table_.fields[open_groups.back()];
                field.group = open_groups.back();
                // The group's list already includes those of the groups around it, so copying it
                // covers all levels, outermost first. Single-element levels repeat nothing and are
                // left out.
                for (const Dimension& dimension : group.dimensions) {
                    if (dimension.count > 1) field.dimensions.push_back(dimension);
                }
            }
            // Added even for a single element, so the last dimension is always the field's own.
            field.dimensions.push_back({field.elements, field.element_length});
            // Finds where the last value starts. Two 4-byte elements at offset 14, in a group of 3
            // elements of 20 bytes, give 14 + 2 * 20 + 1 * 4 = 58, so the record needs at least 62
            // bytes. Counts are never 0, as ReadField refuses that.
            std::uint64_t last = field.offset;
            for (const Dimension& dimension : field.dimensions) {
                last += static_cast<std::uint64_t>(dimension.count - 1) * dimension.stride;
            }
            if (last + field.element_length > table_.record_length) {
                return Fail("field " + field.name + " reaches past the record of " +
                            std::to_string(table_.record_length) + " bytes");
            }
            // Pushed only after its own placement, so a group is never taken for its own member.
            if (field.type == FieldType::kGroup) open_groups.push_back(field.index);
        }
        return platform::Status::Ok();
    }

    // Memos and keys start with the name of an external file, which this reader cannot follow.
    platform::Status ReadExternalName(const std::string& which) {
        std::string_view external;
        if (!cursor_.ReadZString(external)) return Fail("it ends inside " + which);
        // An empty name means the memo or key is described here, and reading goes on with the
        // mark.
        if (!external.empty()) {
            return Fail(which + " lives in the external file " + Text(external) +
                        ", which is not supported");
        }
        std::uint8_t mark = 0;
        if (!cursor_.ReadU8(mark)) return Fail("it ends inside " + which);
        if (mark != 1) return Fail(which + " has an unknown mark");
        return platform::Status::Ok();
    }

    // Only the descriptor is read, not any memo contents. The index counts from 0, the number in
    // messages from 1.
    platform::Status ReadMemo(std::size_t index) {
        const std::string which = "memo " + std::to_string(index + 1);
        if (platform::Status status = ReadExternalName(which); !status.ok()) return status;
        Memo memo;
        memo.index = index;
        std::string_view name;
        if (!cursor_.ReadZString(name) || !cursor_.ReadU16(memo.length) ||
            !cursor_.ReadU16(memo.flags)) {
            return Fail("it ends inside " + which);
        }
        memo.name = Text(name);
        table_.memos.push_back(std::move(memo));
        return platform::Status::Ok();
    }

    // Needs the fields to be read already, since each component is resolved against them. A count
    // of 0 gives a key without components, which is accepted.
    platform::Status ReadKey() {
        const std::string which = "key " + std::to_string(table_.keys.size() + 1);
        if (platform::Status status = ReadExternalName(which); !status.ok()) return status;
        Key key;
        std::string_view name;
        std::uint16_t count = 0;
        if (!cursor_.ReadZString(name) || !cursor_.ReadU8(key.flags) || !cursor_.ReadU16(count)) {
            return Fail("it ends inside " + which);
        }
        key.name = Text(name);
        for (std::size_t i = 0; i < count; ++i) {
            KeyComponent component;
            if (!cursor_.ReadU16(component.field_number) || !cursor_.ReadU16(component.flags)) {
                return Fail("it ends inside key " + key.name);
            }
            bool found = false;
            // Components name a field by the number in its descriptor, not by its position. The
            // position is what gets stored; if two fields share a number, the first one wins.
            for (const Field& field : table_.fields) {
                if (field.number == component.field_number) {
                    component.field = field.index;
                    found = true;
                    break;
                }
            }
            // Refusing the key here means that every component kept has a valid position in
            // table_.fields.
            if (!found) {
                return Fail("key " + key.name + " refers to field number " +
                            std::to_string(component.field_number) + ", which does not exist");
            }
            key.components.push_back(component);
        }
        table_.keys.push_back(std::move(key));
        return platform::Status::Ok();
    }

    ByteCursor cursor_;
    const std::string& path_;
    Table table_;
};

}  // namespace

// The number and name are not part of the definition bytes, so the caller supplies them; they also
// identify the table in every failure message.
platform::Result<Table> ParseDefinition(std::string_view definition, std::uint32_t number,
                                        std::string name, const std::string& path) {
    return DefinitionParser(definition, number, std::move(name), path).Parse();
}

}  // namespace catalogue::tps::internal
