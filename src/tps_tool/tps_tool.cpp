// The verbs of arcavex-tps: "tables" describes every table of a file, "dump" writes the rows
// of one table as CSV (RFC 4180, UTF-8).
#include "tps_tool/tps_tool.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "catalogue/tps/tps_reader.h"

namespace tps_tool {
namespace {

namespace tps = catalogue::tps;

constexpr std::string_view kUsage =
    "usage: arcavex-tps tables FILE [--owner OWNER]\n"
    "       arcavex-tps dump FILE [--table NAME] [--owner OWNER]\n";

// An empty optional means the option was not given, which differs from an empty value: "--owner="
// sets owner to an empty string.
struct Options {
    std::string verb;
    std::string file;
    std::optional<std::string> owner;
    std::optional<std::string> table;
};

// Fills `options` from the arguments; false (with a message in `error`) when they are wrong.
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string>* target = nullptr;
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Only the first equals sign splits, so "--owner=a=b" gives the value "a=b". A word
        // without the leading dashes is left whole, so a file name may hold an equals sign.
        if (const std::size_t equals = arg.find('=');
            arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inline_value = arg.substr(equals + 1);
        }
        if (name == "--owner") {
            target = &options.owner;
        } else if (name == "--table") {
            // A repeated option overwrites its earlier value, so the last one counts.
            target = &options.table;
        } else if (arg.starts_with("--")) {
            error = "unknown option " + arg;
            return false;
        }
        // No option matched, so this is the verb or the file. Options may stand before, between or
        // after these two words.
        if (target == nullptr) {
            words.push_back(arg);
            continue;
        }
        // A value after the equals sign wins; otherwise the next argument is taken whatever it
        // looks like, and ++i keeps the loop from reading it again. "--table --owner" therefore
        // asks for a table named "--owner".
        if (inline_value.has_value()) {
            *target = *inline_value;
        } else if (i + 1 < args.size()) {
            *target = args[++i];
        } else {
            error = name + " needs a value";
            return false;
        }
    }
    if (words.size() != 2) {
        error = words.empty() ? "no verb given" : "expected a verb and one file";
        return false;
    }
    options.verb = words[0];
    options.file = words[1];
    if (options.verb != "tables" && options.verb != "dump") {
        error = "unknown verb " + options.verb;
        return false;
    }
    // Refused rather than ignored, so that nobody takes the full listing for that of one table.
    if (options.verb == "tables" && options.table.has_value()) {
        error = "--table belongs to dump";
        return false;
    }
    return true;
}

// digits is a least width, filled with zeros: Hex(5, 2) gives "0x05", while a larger value is
// still written in full. The buffer holds the prefix, the 16 digits of a 64-bit value and the
// terminator; a width above 21 would be cut.
std::string Hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Gives "none" for a file without tables, so that a message built from it never ends in nothing.
std::string TableNames(const tps::TpsFile& file) {
    std::string names;
    for (const tps::Table& table : file.tables()) {
        if (!names.empty()) names += ", ";
        names += table.name;
    }
    return names.empty() ? "none" : names;
}

// Each name brings its own leading blank, so the result can follow the hexadecimal flags directly:
// " DUP PRIMARY", or nothing when no named bit is set. Bits without a name here show only in the
// hexadecimal value.
std::string KeyFlagNames(std::uint8_t flags) {
    std::string names;
    const auto add = [&](std::uint8_t bit, const char* name) {
        if ((flags & bit) != 0) names += std::string(" ") + name;
    };
    add(tps::kKeyDuplicates, "DUP");
    add(tps::kKeyOptional, "OPT");
    add(tps::kKeyNoCase, "NOCASE");
    add(tps::kKeyPrimary, "PRIMARY");
    return names;
}

void PrintTables(const tps::TpsFile& file, std::ostream& out) {
    for (const tps::Table& table : file.tables()) {
        out << "table " << table.number << " " << table.name << ": " << table.row_count << " rows";
        // The recorded count is printed only when the file has one and it differs from row_count,
        // so a mention of it always marks a disagreement.
        if (table.recorded_row_count.has_value() && *table.recorded_row_count != table.row_count) {
            out << " (the file records " << *table.recorded_row_count << ")";
        }
        out << ", record length " << table.record_length << "\n";
        for (const tps::Field& field : table.fields) {
            out << "  field " << field.name << " " << FieldTypeName(field.type, field.type_code)
                << " offset " << field.offset << " length " << field.length << " elements "
                << field.elements;
            if (field.type == tps::FieldType::kDecimal) {
                out << " decimals " << static_cast<int>(field.decimals);
            }
            // group is an index into the fields of the same table, not a pointer or a name;
            // component.field below is used the same way.
            if (field.group.has_value()) out << " in " << table.fields[*field.group].name;
            out << "\n";
        }
        for (const tps::Memo& memo : table.memos) {
            out << "  memo " << memo.name << " " << (memo.is_blob() ? "BLOB" : "MEMO") << " length "
                << memo.length << " flags " << Hex(memo.flags, 2) << "\n";
        }
        for (const tps::Key& key : table.keys) {
            out << "  key " << key.name << " flags " << Hex(key.flags, 2) << KeyFlagNames(key.flags)
                << " components";
            if (key.components.empty()) out << " none";
            for (std::size_t i = 0; i < key.components.size(); ++i) {
                const tps::KeyComponent& component = key.components[i];
                out << (i == 0 ? " " : ", ") << table.fields[component.field].name;
                if (component.descending()) out << " descending";
            }
            out << "\n";
        }
    }
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
void WriteCsvField(std::string_view text, std::ostream& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        // A quote inside a quoted field is doubled, so a"b comes out as "a""b".
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

// Fills with zeros on the left and never cuts: Pad(7, 2) gives "07" and Pad(123, 2) gives "123".
std::string Pad(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// std::visit picks the overload for the type the value holds, so a new alternative in tps::Value
// needs its overload here. Quoting is left to WriteCsvField, which gets the finished text.
std::string CsvText(const tps::Value& value) {
    struct Visitor {
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const {
            char text[32];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double, whatever the locale. It adds no terminator, so the string is built up to
            // result.ptr; 32 characters hold the longest such text.
            const auto result = std::to_chars(text, text + sizeof text, number);
            return std::string(text, result.ptr);
        }
        std::string operator()(const tps::Decimal& decimal) const { return decimal.text; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(const platform::CivilDate& date) const {
            return Pad(date.year, 4) + "-" + Pad(date.month, 2) + "-" + Pad(date.day, 2);
        }
        // A missing date becomes an empty field, which in the CSV looks the same as an empty
        // string; a missing time does too.
        std::string operator()(tps::NoDate) const { return {}; }
        std::string operator()(const tps::Time& time) const {
            return Pad(time.hours, 2) + ":" + Pad(time.minutes, 2) + ":" + Pad(time.seconds, 2) +
                   "." + Pad(time.hundredths, 2);
        }
        std::string operator()(tps::NoTime) const { return {}; }
        std::string operator()(const tps::Bytes& bytes) const {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            std::string text;
            text.reserve(2 * bytes.data.size());
            for (const char c : bytes.data) {
                // Without the cast a char above 0x7F could be negative and index before kDigits.
                // Each byte gives two digits, high half first: 0x3F becomes "3F".
                const auto byte = static_cast<unsigned char>(c);
                text += kDigits[byte >> 4];
                text += kDigits[byte & 0x0F];
            }
            return text;
        }
    };
    return std::visit(Visitor{}, value);
}

// Writes the header and rows of `table`; false (with a message in `err`) on damage.
bool DumpTable(const tps::TpsFile& file, const tps::Table& table, std::ostream& out,
               std::ostream& err) {
    // Groups are overlays of their members, so only the members become columns.
    std::vector<const tps::Field*> columns;
    // The pointers look into table.fields, so the table must stay in place until the rows are
    // written.
    for (const tps::Field& field : table.fields) {
        if (field.type != tps::FieldType::kGroup) columns.push_back(&field);
    }
    bool first = true;
    // Shared by the header and the rows: it writes a comma before every field but the first, so
    // first must be set again at the start of each row.
    const auto separate = [&] {
        if (!first) out << ',';
        first = false;
    };
    for (const tps::Field* field : columns) {
        // A field with several values takes one column for each. The names count from 1 while
        // row.Get counts from 0: three values of a field QTY give QTY[1], QTY[2] and QTY[3].
        const std::size_t count = field->ValueCount();
        for (std::size_t i = 0; i < count; ++i) {
            separate();
            WriteCsvField(
                count == 1 ? field->name : field->name + "[" + std::to_string(i + 1) + "]", out);
        }
    }
    for (const tps::Memo& memo : table.memos) {
        separate();
        WriteCsvField(memo.name, out);
    }
    // The line end is written out as CRLF, so the stream must not translate line ends itself.
    out << "\r\n";
    tps::RowCursor rows = file.Rows(table);
    while (rows.Next()) {
        const tps::Row& row = rows.row();
        first = true;
        // The order here, fields with their elements and then memos, must stay that of the header,
        // or values land under the wrong names.
        for (const tps::Field* field : columns) {
            for (std::size_t i = 0; i < field->ValueCount(); ++i) {
                const platform::Result<tps::Value> value = row.Get(*field, i);
                // Rows are written as they are read, so a failure here leaves the earlier rows,
                // and perhaps the start of this one, in the output. The false result is what tells
                // the caller that the dump is incomplete.
                if (!value.ok()) {
                    err << "arcavex-tps: " << value.status().ToString() << "\n";
                    return false;
                }
                separate();
                WriteCsvField(CsvText(*value), out);
            }
        }
        for (const tps::Memo& memo : table.memos) {
            const platform::Result<tps::Value> value = row.Get(memo);
            if (!value.ok()) {
                err << "arcavex-tps: " << value.status().ToString() << "\n";
                return false;
            }
            separate();
            WriteCsvField(CsvText(*value), out);
        }
        out << "\r\n";
    }
    // The loop also ends when the cursor fails, so its status is what tells a complete table from
    // one that broke off.
    if (!rows.status().ok()) {
        err << "arcavex-tps: " << rows.status().ToString() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int RunTpsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!ParseArguments(args, options, error)) {
        err << "arcavex-tps: " << error << "\n" << kUsage;
        return kExitUsage;
    }
    std::optional<std::string_view> owner;
    // The view looks into options.owner, so options must not change or go away while owner is
    // used.
    if (options.owner.has_value()) owner = *options.owner;
    const platform::Result<tps::TpsFile> file = tps::TpsFile::Open(options.file, owner);
    if (!file.ok()) {
        err << "arcavex-tps: " << file.status().ToString() << "\n";
        return kExitFailure;
    }
    if (options.verb == "tables") {
        PrintTables(*file, out);
        return kExitOk;
    }
    // Points into the tables held by file, so it is good only as long as file is. Past the choice
    // below it is never null.
    const tps::Table* table = nullptr;
    if (options.table.has_value()) {
        table = file->FindTable(*options.table);
        if (table == nullptr) {
            err << "arcavex-tps: " << options.file << " has no table " << *options.table
                << "; its tables: " << TableNames(*file) << "\n";
            return kExitFailure;
        }
    } else if (file->tables().size() == 1) {
        // A file with a single table needs no --table; with several, the message lists the names
        // to choose from.
        table = &file->tables().front();
    } else if (file->tables().empty()) {
        err << "arcavex-tps: " << options.file << " holds no tables\n";
        return kExitFailure;
    } else {
        err << "arcavex-tps: " << options.file << " holds several tables: " << TableNames(*file)
            << "; choose one with --table NAME\n";
        return kExitFailure;
    }
    if (!DumpTable(*file, *table, out, err)) return kExitFailure;
    // A full disk or closed pipe may show only when the buffered text goes out, so the flush has
    // to come before the test of the stream.
    out.flush();
    if (!out) {
        err << "arcavex-tps: cannot write the output\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace tps_tool
