// The names of one folder that are not upper-cased already, found by their upper-cased
// spelling, for the case-insensitive lookups of a path resolver. A table of 8-byte slots in
// open addressing (a hash and where the texts are) and the texts in one block: a lookup reads
// a slot and the one text it names, and reading a folder allocates nothing per name. Not
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::internal {

class FoldedNames {
public:
    // The name kept for the upper-cased spelling `folded`; empty when none is. Valid until the
    // next Set.
    std::string_view Find(std::string_view folded) const;

    // Keeps `name` for `folded`, in place of the one kept before.
    void Set(std::string_view folded, std::string_view name);

    // Keeps nothing for `folded` any more.
    void Erase(std::string_view folded);

private:
    struct Slot {
        std::uint32_t hash = 0;   // 0: empty
        std::uint32_t entry = 0;  // in entries_
    };
    struct Entry {
        std::uint32_t folded_at;
        std::uint32_t name_at;
        std::uint16_t folded_size;
        std::uint16_t name_size;
    };
    static std::uint32_t HashOf(std::string_view folded);  // never 0
    std::string_view FoldedOf(const Slot& slot) const;
    // The slot holding `folded`, or the empty one where it would go.
    std::size_t SlotOf(std::string_view folded, std::uint32_t hash) const;
    std::uint32_t Keep(std::string_view text);
    void Grow();

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
    std::vector<Entry> entries_;  // an erased name's entry stays unused
    std::string texts_;           // the folded spellings and names, one after the other
};

}  // namespace platform::internal
