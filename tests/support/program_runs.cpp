/*
 * Records a program's end for the system-specific halves, and reads a file whole, giving empty
 * text when it cannot be opened.
 */
#include "support/program_runs.h"

#include <fstream>
#include <sstream>

namespace testing_support {

void ProgramRun::Ended(int exit_status) {
    ended_ = true;
    exit_status_ = exit_status;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testing_support
