// A test-only writer of plain TopSpeed files holding one table, laid out as the original
// driver lays them out (header, one block of pages, a page tree, the table-name, definition,
// row-count, data and key records), so tests can make legacy catalogue files with chosen rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/tps/tps_reader.h"

namespace testing_support {

struct TpsFieldSpec {
    std::string name;  // with its prefix: "HIS2:ARCHIVO"
    catalogue::tps::FieldType type = catalogue::tps::FieldType::kLong;
    std::uint16_t offset = 0;
    std::uint16_t length = 0;  // all elements together
    std::uint16_t elements = 1;
    std::uint8_t decimals = 0;  // DECIMAL only
};

struct TpsKeyComponentSpec {
    std::string field;  // a field name as given in TpsTableSpec::fields
    bool descending = false;
};

struct TpsKeySpec {
    std::string name;
    std::uint8_t flags = 0;  // catalogue::tps::kKeyDuplicates, kKeyOptional, kKeyNoCase, ...
    std::vector<TpsKeyComponentSpec> components;
};

struct TpsTableSpec {
    std::string name = "UNNAMED";
    std::uint32_t number = 1;
    std::vector<TpsFieldSpec> fields;
    std::vector<TpsKeySpec> keys;
    // The end of the last field when not given.
    std::optional<std::uint16_t> record_length;
    // Record images in stored order, each exactly the record length; they get consecutive
    // record numbers from first_record_number (2 in a freshly created file).
    std::vector<std::string> rows;
    std::uint32_t first_record_number = 2;
};

// The bytes of a TopSpeed file holding `table`. Throws std::invalid_argument for a table the
// format cannot hold (a row of the wrong length, two equal entries in a key without DUP, a
// key component that names no field).
std::string BuildTpsFile(const TpsTableSpec& table);

// Writes BuildTpsFile(table) to `path`, replacing what was there.
void WriteTpsFile(const std::filesystem::path& path, const TpsTableSpec& table);

}  // namespace testing_support
