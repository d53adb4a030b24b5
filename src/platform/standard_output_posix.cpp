// On POSIX standard output always passes bytes as they are.
#include "platform/standard_output.h"

namespace platform {

void WriteStandardOutputAsBytes() {}

}  // namespace platform
