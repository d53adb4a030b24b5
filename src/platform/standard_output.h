// The program's standard output as a channel of bytes, for output that is data (a CSV dump)
// rather than text lines for a console.
#pragma once

namespace platform {

// From now on every byte written to standard output reaches it as it is: on Windows the C
// runtime would otherwise write each line end "\n" as "\r\n".
void WriteStandardOutputAsBytes();

}  // namespace platform
