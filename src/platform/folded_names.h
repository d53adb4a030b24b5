// The names of one folder that are not upper-cased already, found by their upper-cased
// spelling, for the case-insensitive lookups of a path resolver. A table of 8-byte slots in
// open addressing (a hash and where the name's record is) and the records in one block, each
// its two sizes, the folded spelling and the name, side by side: a lookup reads a slot and
// one record, and reading a folder allocates nothing per name. Not thread-safe.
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

    // Keeps `name` for `folded` unless a name is kept for it already, and gives that one
    // (empty when `name` was kept). Valid until the next Set or Add.
    std::string_view Add(std::string_view folded, std::string_view name);

    // Keeps nothing for `folded` any more.
    void Erase(std::string_view folded);

    // The hash a Find of `folded` looks for.
    static std::uint32_t HashOf(std::string_view folded);  // never 0

    // Ask for the memory a Find of the hash reads, without waiting for it: its slot, then,
    // once that is there, the record the slot names.
    void PrefetchSlot(std::uint32_t hash) const;
    void PrefetchRecord(std::uint32_t hash) const;

private:
    struct Slot {
        std::uint32_t hash = 0;  // 0: empty
        std::uint32_t at = 0;    // where its record starts in records_
    };
    // A record's two sizes, before its texts.
    struct Sizes {
        std::uint16_t folded;
        std::uint16_t name;
    };
    Sizes SizesAt(std::uint32_t at) const;
    std::string_view FoldedOf(const Slot& slot) const;
    std::string_view NameOf(const Slot& slot) const;
    // The slot holding `folded`, or the empty one where it would go.
    std::size_t SlotOf(std::string_view folded, std::uint32_t hash) const;
    // Appends a record and gives where it starts.
    std::uint32_t Keep(std::string_view folded, std::string_view name);
    // The slot for `folded`, made (empty of any record) when there was none.
    Slot& SlotFor(std::string_view folded);
    void Grow();

    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
    std::string records_;  // a name set anew, or erased, leaves its old record unused
};

}  // namespace platform::internal
