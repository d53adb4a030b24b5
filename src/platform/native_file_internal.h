// What the native files of both systems share: the read of a file's start, around each
// system's own read call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/status.h"

namespace platform::internal {

// Reads at most `wanted` bytes into `into`: how many it read, 0 at the end of the file, or
// the failure.
using ReadSome = std::function<Result<std::size_t>(char* into, std::size_t wanted)>;

// Up to `count` bytes through `read_some`, the result grown as it is read, so that a whole
// file costs what it holds, not what was asked for.
Result<std::string> ReadUpTo(std::size_t count, const ReadSome& read_some);

}  // namespace platform::internal
