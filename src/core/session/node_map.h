#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/session/session_key.h"
#include "core/text_hash.h"

namespace tessly::core {

// A hash map from short texts (channel UUIDs, names, dial targets) to values whose entries never
// move: the tracker's indices hold pointers to them. Each entry is allocated on its own; the
// table holds each entry's hash beside a pointer to it, with open addressing and linear
// probing. A probe thus reads one slot and the one entry it names (std::unordered_map reads a
// bucket, the node before, then the node), and growing the table moves slots without reading
// any entry.
template <typename Mapped>
class NodeMap {
  public:
    using value_type = std::pair<const SessionKey, Mapped>;

    NodeMap() = default;
    NodeMap(const NodeMap&) = delete;
    NodeMap& operator=(const NodeMap&) = delete;
    NodeMap(NodeMap&& other) noexcept
        : slots_(std::move(other.slots_)), size_(std::exchange(other.size_, 0)) {
        other.slots_.clear();
    }
    NodeMap& operator=(NodeMap&& other) noexcept {
        if (this != &other) {
            clear();
            slots_ = std::move(other.slots_);
            other.slots_.clear();
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~NodeMap() { clear(); }

    std::size_t size() const { return size_; }

    value_type* find(std::string_view key) const {
        if (size_ == 0) return nullptr;
        const std::uint64_t hash = text_hash(key);
        for (std::size_t i = home(hash);; i = next(i)) {
            const Slot& slot = slots_[i];
            if (slot.entry == nullptr) return nullptr;
            if (slot.hash == hash && slot.entry->first.equals(key)) return slot.entry;
        }
    }

    // The entry of `key`, and whether it was made now, with a value-initialised Mapped.
    std::pair<value_type*, bool> try_emplace(std::string_view key) {
        const std::uint64_t hash = text_hash(key);
        if (size_ != 0)
            for (std::size_t i = home(hash);; i = next(i)) {
                const Slot& slot = slots_[i];
                if (slot.entry == nullptr) break;
                if (slot.hash == hash && slot.entry->first.equals(key)) return {slot.entry, false};
            }
        if ((size_ + 1) * 2 > slots_.size()) grow();
        auto* entry = new value_type(std::piecewise_construct, std::forward_as_tuple(key),
                                     std::forward_as_tuple());
        place(Slot{hash, entry});
        ++size_;
        return {entry, true};
    }

    // Removes `entry`, an entry of this map.
    void erase(value_type* entry) {
        std::size_t hole = home(text_hash(entry->first.text()));
        while (slots_[hole].entry != entry) hole = next(hole);
        // Later slots of the same run move back into the hole unless that would put them
        // before their home, so that no probe meets a gap before the entry it seeks.
        for (std::size_t j = next(hole); slots_[j].entry != nullptr; j = next(j)) {
            const std::size_t mask = slots_.size() - 1;
            if (((j - home(slots_[j].hash)) & mask) >= ((j - hole) & mask)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        delete entry;
        --size_;
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        value_type* entry = nullptr;  // null: a free slot
    };

    std::size_t home(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash) & (slots_.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void place(Slot slot) {
        std::size_t i = home(slot.hash);
        while (slots_[i].entry != nullptr) i = next(i);
        slots_[i] = slot;
    }

    // Doubles the table (at most half full, so that probes stay short).
    void grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.entry != nullptr) place(slot);
    }

    // Entries go in the order of their addresses, which is roughly the order they were made
    // in: freeing neighbours one after another is much cheaper for the allocator than freeing
    // in the table's scattered order, which counts on teardown of a big map. They are sorted
    // within the table itself, which is freed last.
    void clear() {
        std::size_t n = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].entry != nullptr) slots_[n++].entry = slots_[i].entry;
        std::sort(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(n),
                  [](const Slot& a, const Slot& b) { return std::less<>()(a.entry, b.entry); });
        for (std::size_t i = 0; i < n; ++i) delete slots_[i].entry;
        slots_ = {};
        size_ = 0;
    }

    std::vector<Slot> slots_;  // a power of two long, or empty
    std::size_t size_ = 0;
};

}  // namespace tessly::core
