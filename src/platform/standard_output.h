// The program's standard output as a channel of bytes, for output that is data (a CSV dump)
// rather than text lines for a console; and whether standard error is a terminal.
#pragma once

namespace platform {

// From now on every byte written to standard output reaches it as it is: on Windows the C
// runtime would otherwise write each line end "\n" as "\r\n".
void WriteStandardOutputAsBytes();

// True when standard error is a terminal, where a line that redraws itself can show progress.
bool StandardErrorIsTerminal();

}  // namespace platform
