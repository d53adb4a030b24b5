// Helpers shared by the TopSpeed reader tests: where the sample files are, reading them, and
// collecting a table's rows and values with failures reported to GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/tps/tps_reader.h"

namespace catalogue::tps {

// Readable failure messages for values.
inline void PrintTo(const Decimal& value, std::ostream* out) { *out << "Decimal " << value.text; }
inline void PrintTo(const Time& value, std::ostream* out) {
    *out << "Time " << value.hours << ":" << value.minutes << ":" << value.seconds << "."
         << value.hundredths;
}
inline void PrintTo(NoDate, std::ostream* out) { *out << "NoDate"; }
inline void PrintTo(NoTime, std::ostream* out) { *out << "NoTime"; }
inline void PrintTo(const Bytes& value, std::ostream* out) {
    *out << "Bytes(" << value.data.size() << ")";
}

}  // namespace catalogue::tps

namespace platform {
inline void PrintTo(const CivilDate& date, std::ostream* out) {
    *out << date.year << "-" << date.month << "-" << date.day;
}
}  // namespace platform

namespace tps_test {

using catalogue::tps::Row;
using catalogue::tps::Table;
using catalogue::tps::TpsFile;
using catalogue::tps::Value;

// The sample files whose contents are not described: only their own row counts are known.
struct UnlabelledFile {
    const char* file;
    std::optional<std::string_view> owner;
};
inline const UnlabelledFile kUnlabelledFiles[] = {
    {"tps-unlabelled/Zipcodes.tps", {}},
    {"tps-unlabelled/INVHIST.TPS", {}},
    {"tps-unlabelled/Zuper_owner_Password.tps", "Password"},
};

inline std::string FixturePath(std::string_view relative) {
    return std::string(ARCAVEX_TPS_FIXTURES) + "/" + std::string(relative);
}

inline std::string ReadFixture(std::string_view relative) {
    std::ifstream in(FixturePath(relative), std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << FixturePath(relative);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opens a sample file; the test fails (and the result is empty) when it does not open.
inline std::optional<TpsFile> OpenFixture(std::string_view relative,
                                          std::optional<std::string_view> owner = {}) {
    platform::Result<TpsFile> file = TpsFile::Open(FixturePath(relative), owner);
    if (!file.ok()) {
        ADD_FAILURE() << relative << ": " << file.status().ToString();
        return std::nullopt;
    }
    return *file;
}

inline std::vector<Row> ReadRows(const TpsFile& file, const Table& table) {
    std::vector<Row> rows;
    catalogue::tps::RowCursor cursor = file.Rows(table);
    while (cursor.Next()) rows.push_back(cursor.row());
    EXPECT_TRUE(cursor.status().ok()) << cursor.status().ToString();
    return rows;
}

// The value of a field or memo named `name`; a failure and an empty Bytes when it fails.
inline Value Get(const Row& row, std::string_view name, std::size_t element = 0) {
    platform::Result<Value> value = row.Get(name, element);
    if (!value.ok()) {
        ADD_FAILURE() << name << "[" << element << "]: " << value.status().ToString();
        return catalogue::tps::Bytes{};
    }
    return *value;
}

inline Value Int(std::int64_t value) { return Value(value); }
inline Value Text(std::string text) { return Value(std::move(text)); }
inline Value Padded(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return Value(std::move(text));
}
inline Value DecimalOf(std::string text) { return Value(catalogue::tps::Decimal{std::move(text)}); }
inline Value DateOf(int year, int month, int day) {
    return Value(platform::CivilDate{year, month, day});
}
inline Value TimeOf(int hours, int minutes, int seconds, int hundredths) {
    return Value(catalogue::tps::Time{hours, minutes, seconds, hundredths});
}
inline Value BytesOf(std::string bytes) { return Value(catalogue::tps::Bytes{std::move(bytes)}); }

}  // namespace tps_test
