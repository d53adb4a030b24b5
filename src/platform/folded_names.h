// The names of one folder that are not upper-cased already, found by their upper-cased
// spelling, for the case-insensitive lookups of a path resolver. One table of slots in open
// addressing and the texts in one block: a lookup reads a slot and a text, and reading a folder
// of 10,000 names allocates nothing per name. Not thread-safe.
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
        std::size_t hash = 0;  // 0: empty
        std::uint32_t folded_at = 0;
        std::uint32_t name_at = 0;
        std::uint16_t folded_size = 0;
        std::uint16_t name_size = 0;
    };
    static std::size_t HashOf(std::string_view folded);  // never 0
    std::string_view FoldedOf(const Slot& slot) const {
        return std::string_view(texts_).substr(slot.folded_at, slot.folded_size);
    }
    // The slot holding `folded`, or the empty one where it would go.
    std::size_t SlotOf(std::string_view folded, std::size_t hash) const;
    std::uint32_t Keep(std::string_view text);
    void Grow();

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
    std::string texts_;  // the folded spellings and names, one after the other
};

}  // namespace platform::internal
