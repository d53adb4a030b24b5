// The content hash of a file's bytes: xxHash's XXH3 with 128 bits, fast enough to be taken
// while a copy moves the bytes, and strong enough that a flipped bit or a torn write never
// gives the hash of the bytes that should be there. Written as the 32 lower-case hex digits of
// its canonical (big-endian) form, as `xxhsum -H2` writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/status.h"

namespace platform {

struct ContentHash {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::string Text() const;
    friend bool operator==(const ContentHash&, const ContentHash&) = default;
};

// What a file held when it was read from its start to its end.
struct FileContent {
    ContentHash hash;
    std::uint64_t size = 0;  // the bytes read, all 64 bits
};

// Takes bytes piece by piece, as a copy reads them, and gives the hash of all of them.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void Update(const char* bytes, std::size_t size);
    ContentHash Digest() const;
    // Every byte taken so far: the hash and the size of what was read.
    FileContent Content() const { return {Digest(), size_}; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint64_t size_ = 0;
};

// The hash of every byte of the file at `native_path`, read once; `progress`, when given,
// hears of the bytes read every kCopyProgressBytes (platform/file_system.h), with the size the
// file had when opened. NotFound when nothing is there.
Result<FileContent> HashFileContent(
    const std::string& native_path,
    const std::function<void(std::uint64_t read, std::uint64_t total)>& progress = {});

}  // namespace platform
