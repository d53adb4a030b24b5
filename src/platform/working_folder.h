// The working folder: the process's current folder when the program started, to which every
// file of the system is relative. Start-up reads it once and never changes it.
#pragma once

#include <string>

namespace platform {

// The native absolute path of the current folder; empty when the system cannot tell it.
std::string WorkingFolder();

}  // namespace platform
