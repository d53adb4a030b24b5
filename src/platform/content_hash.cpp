/*
 * Wraps xxHash's streaming interface: Update feeds one state piece by piece and counts the bytes,
 * and Digest reads the hash from it.
 */
#include "platform/content_hash.h"

#include <xxhash.h>

#include <array>
#include <cstdio>

namespace platform {

// Defined here so that the header needs no xxHash type. Copying is deleted because two copies
// would free one state twice.
struct ContentHasher::State {
    State() : xxh(XXH3_createState()) { XXH3_128bits_reset(xxh); }
    ~State() { XXH3_freeState(xxh); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    XXH3_state_t* xxh;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {}
ContentHasher::~ContentHasher() = default;

void ContentHasher::Update(const char* bytes, std::size_t size) {
    XXH3_128bits_update(state_->xxh, bytes, size);
    size_ += size;
}

ContentHash ContentHasher::Digest() const {
    // The digest leaves the state as it was, so Update may follow.
    const XXH128_hash_t hash = XXH3_128bits_digest(state_->xxh);
    return {hash.high64, hash.low64};
}

std::string ContentHash::Text() const {
    XXH128_canonical_t canonical;
    // The library's struct holds the low half first.
    XXH128_canonicalFromHash(&canonical, XXH128_hash_t{low, high});
    std::string text;
    text.reserve(sizeof canonical.digest * 2);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const unsigned char byte : canonical.digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace platform
