// The program's INI manager: owns ".\ARCAVEX.INI", reads its bookkeeping section when it
// starts and writes it back when it closes at shutdown, and keeps the window placements.
#pragma once

#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace platform {

inline constexpr char kBookkeepingSection[] = "__Dont_Touch_Me__";

class IniManager {
public:
    // Reads the bookkeeping section of the file: "Sectors", the number of items, and one
    // entry per item, "Sectors_1", "Sectors_2" ...
    explicit IniManager(std::string native_path);

    // Writes the bookkeeping section back, when it changed. A failed write is silent.
    void Close();

    IniFile& file() { return file_; }
    // Ok, or why the file found at start-up is left as it is (IniFile::Usable), for start-up
    // to tell the user.
    const Status& usable() const { return usable_; }

private:
    IniFile file_;
    Status usable_;
    std::vector<std::string> sectors_;
};

}  // namespace platform
