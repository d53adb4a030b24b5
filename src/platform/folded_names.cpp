/*
 * Keeps a hash table with linear probing whose slots point into one string that is only appended
 * to. Find, Add, Set and Erase reach their slot through SlotOf, which stops at a match or an empty
 * slot. SlotFor grows the table before probing, so there is an empty slot to stop at. The views
 * returned point into records_, which an append may move.
 */
#include "platform/folded_names.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace platform::internal {

std::uint32_t FoldedNames::HashOf(std::string_view folded) {
    const std::size_t hash = std::hash<std::string_view>{}(folded);
    // 0 marks an empty slot, so a hash of 0 becomes 1; sharing 1 is harmless because SlotOf
    // compares the text too.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

FoldedNames::Sizes FoldedNames::SizesAt(std::uint32_t at) const {
    Sizes sizes;
    // Records follow each other without padding, so one may start unaligned; it is copied out, not
    // read in place.
    std::memcpy(&sizes, records_.data() + at, sizeof sizes);
    return sizes;
}

std::string_view FoldedNames::FoldedOf(const Slot& slot) const {
    return std::string_view(records_).substr(slot.at + sizeof(Sizes), SizesAt(slot.at).folded);
}

std::string_view FoldedNames::NameOf(const Slot& slot) const {
    const Sizes sizes = SizesAt(slot.at);
    return std::string_view(records_).substr(slot.at + sizeof(Sizes) + sizes.folded, sizes.name);
}

std::size_t FoldedNames::SlotOf(std::string_view folded, std::uint32_t hash) const {
    // The loop ends because the table is never full; callers must rule out a table without slots
    // first.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == 0 || (slot.hash == hash && FoldedOf(slot) == folded)) return at;
    }
}

std::string_view FoldedNames::Find(std::string_view folded) const {
    if (slots_.empty()) return {};
    const Slot& slot = slots_[SlotOf(folded, HashOf(folded))];
    return slot.hash == 0 ? std::string_view() : NameOf(slot);
}

void FoldedNames::PrefetchSlot(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void FoldedNames::PrefetchRecord(std::uint32_t hash) const {
    if (slots_.empty()) return;
    const Slot& slot = slots_[hash & (slots_.size() - 1)];
    // Only the home slot is looked at: a name displaced by a collision gets no prefetch, and Find
    // works regardless.
    if (slot.hash == hash) __builtin_prefetch(records_.data() + slot.at);
}

std::uint32_t FoldedNames::Keep(std::string_view folded, std::string_view name) {
    const auto at = static_cast<std::uint32_t>(records_.size());
    const Sizes sizes{static_cast<std::uint16_t>(folded.size()),
                      static_cast<std::uint16_t>(name.size())};
    records_.append(reinterpret_cast<const char*>(&sizes), sizeof sizes);
    records_.append(folded);
    records_.append(name);
    return at;
}

void FoldedNames::Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    // The names are all different: each goes to the first empty slot from its own.
    for (const Slot& slot : old) {
        if (slot.hash == 0) continue;
        // The stored hash is enough to place a slot again, so no record is read or moved.
        std::size_t at = slot.hash & mask;
        while (slots_[at].hash != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

FoldedNames::Slot& FoldedNames::SlotFor(std::string_view folded) {
    // With 64 slots, the 33rd name gives 66 > 64 and doubles the table. Growing later would
    // invalidate the slot reference.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::uint32_t hash = HashOf(folded);
    Slot& slot = slots_[SlotOf(folded, hash)];
    if (slot.hash == 0) {
        slot.hash = hash;
        ++count_;
    }
    return slot;
}

void FoldedNames::Set(std::string_view folded, std::string_view name) {
    SlotFor(folded).at = Keep(folded, name);
}

std::string_view FoldedNames::Add(std::string_view folded, std::string_view name) {
    const std::size_t before = count_;
    Slot& slot = SlotFor(folded);
    if (count_ != before) {
        slot.at = Keep(folded, name);
        return {};
    }
    return NameOf(slot);
}

void FoldedNames::Erase(std::string_view folded) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = SlotOf(folded, HashOf(folded));
    if (slots_[hole].hash == 0) return;
    slots_[hole] = {};
    --count_;
    // The slots after it that it had pushed along move back, so that every probe still finds
    // its name before an empty slot.
    for (std::size_t at = (hole + 1) & mask; slots_[at].hash != 0; at = (at + 1) & mask) {
        // A name may move only if the hole lies on its probe path. With 64 slots, hole 62 and at
        // 1, home 61 moves back, but home 63 stays, as its probe never passes 62.
        const std::size_t home = slots_[at].hash & mask;
        const bool reachable =
            hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
        if (reachable) {
            slots_[hole] = std::exchange(slots_[at], {});
            hole = at;
        }
    }
}

}  // namespace platform::internal
