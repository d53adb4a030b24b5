// libFuzzer target for the TopSpeed reader: opens the input as a file (with an owner, so that
// encrypted inputs are decrypted too), lists its tables and decodes every value of every row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/tps/tps_reader.h"

namespace {

namespace tps = catalogue::tps;

void ReadEverything(const tps::TpsFile& file) {
    for (const tps::Table& table : file.tables()) {
        (void)file.FindTable(table.name);
        tps::RowCursor rows = file.Rows(table);
        while (rows.Next()) {
            const tps::Row& row = rows.row();
            for (const tps::Field& field : table.fields) {
                for (std::size_t i = 0; i < field.ValueCount(); ++i) (void)row.Get(field, i);
                (void)row.Get(field.name);
            }
            for (const tps::Memo& memo : table.memos) (void)row.Get(memo);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)tps::LooksLikeTopSpeed(bytes);
    // The owner of the encrypted seeds; a plain file ignores it.
    for (const std::string_view owner : {"a", "sample-owner"}) {
        const platform::Result<tps::TpsFile> file = tps::TpsFile::FromBytes(bytes, "fuzz", owner);
        if (file.ok()) {
            ReadEverything(*file);
            break;
        }
        if (file.status().kind() != platform::StatusKind::kInvalidArgument) break;
    }
    return 0;
}
