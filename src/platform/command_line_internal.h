// What the command-line test needs to know of the operating system.
#pragma once

namespace platform {

// Added to a program path without an extension before it is compared with the program file.
extern const char kExecutableExtension[];

}  // namespace platform
