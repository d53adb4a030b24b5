// On POSIX standard output always passes bytes as they are.
#include <unistd.h>

#include "platform/standard_output.h"

namespace platform {

void WriteStandardOutputAsBytes() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace platform
