#include "platform/folded_names.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace platform::internal {

std::uint32_t FoldedNames::HashOf(std::string_view folded) {
    const std::size_t hash = std::hash<std::string_view>{}(folded);
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

std::string_view FoldedNames::FoldedOf(const Slot& slot) const {
    const Entry& entry = entries_[slot.entry];
    return std::string_view(texts_).substr(entry.folded_at, entry.folded_size);
}

std::size_t FoldedNames::SlotOf(std::string_view folded, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == 0 || (slot.hash == hash && FoldedOf(slot) == folded)) return at;
    }
}

std::string_view FoldedNames::Find(std::string_view folded) const {
    if (slots_.empty()) return {};
    const Slot& slot = slots_[SlotOf(folded, HashOf(folded))];
    if (slot.hash == 0) return {};
    const Entry& entry = entries_[slot.entry];
    return std::string_view(texts_).substr(entry.name_at, entry.name_size);
}

std::uint32_t FoldedNames::Keep(std::string_view text) {
    const auto at = static_cast<std::uint32_t>(texts_.size());
    texts_.append(text);
    return at;
}

void FoldedNames::Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    // The names are all different: each goes to the first empty slot from its own.
    for (const Slot& slot : old) {
        if (slot.hash == 0) continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].hash != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void FoldedNames::Set(std::string_view folded, std::string_view name) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::uint32_t hash = HashOf(folded);
    Slot& slot = slots_[SlotOf(folded, hash)];
    if (slot.hash == 0) {
        slot = {hash, static_cast<std::uint32_t>(entries_.size())};
        entries_.push_back({Keep(folded), 0, static_cast<std::uint16_t>(folded.size()), 0});
        ++count_;
    }
    Entry& entry = entries_[slot.entry];
    entry.name_at = Keep(name);
    entry.name_size = static_cast<std::uint16_t>(name.size());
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
