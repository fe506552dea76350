#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessly::core {

// A set of pointers that is mostly one long (the sessions of one channel name or one bridge
// target): a single member is kept in place, a few in a plain vector, which costs one small
// allocation and no hashing, and more than kSmall in an open-addressing table, so that a name
// shared by very many sessions (a busy phone over a long log) still inserts and erases in
// constant time and costs no allocation per member.
template <typename T>
class PointerSet {
  public:
    static constexpr std::size_t kSmall = 32;

    void insert(T* item) {
        if (!hashed_ && slots_.empty()) {
            if (one_ == nullptr || one_ == item) {
                one_ = item;
                return;
            }
            slots_ = {one_, item};
            one_ = nullptr;
            return;
        }
        if (!hashed_) {
            if (std::find(slots_.begin(), slots_.end(), item) != slots_.end()) return;
            slots_.push_back(item);
            if (slots_.size() > kSmall) rebuild(slots_.size());
            return;
        }
        if ((size_ + gone_ + 1) * 2 > slots_.size()) rebuild(size_ + 1);
        std::size_t free = kNone;
        std::size_t i = home(item);
        for (;; i = next(i)) {
            T* slot = slots_[i];
            if (slot == item) return;
            if (slot == nullptr) break;
            if (slot == gone() && free == kNone) free = i;
        }
        if (free != kNone) {
            i = free;
            --gone_;
        }
        slots_[i] = item;
        ++size_;
    }

    void erase(T* item) {
        if (one_ == item) {
            one_ = nullptr;
            return;
        }
        if (!hashed_) {
            const auto it = std::find(slots_.begin(), slots_.end(), item);
            if (it == slots_.end()) return;
            *it = slots_.back();
            slots_.pop_back();
            return;
        }
        const std::size_t i = find(item);
        if (i == kNone) return;
        slots_[i] = gone();
        --size_;
        ++gone_;
    }

    bool contains(T* item) const {
        if (item == one_) return item != nullptr;
        return hashed_ ? find(item) != kNone
                       : std::find(slots_.begin(), slots_.end(), item) != slots_.end();
    }
    bool empty() const { return size() == 0; }
    std::size_t size() const { return (one_ ? 1 : 0) + (hashed_ ? size_ : slots_.size()); }

    // Calls `f` with each member, in no particular order, until it returns false.
    template <typename F>
    void visit(F&& f) const {
        if (one_ != nullptr && !f(one_)) return;
        for (T* slot : slots_)
            if (slot != nullptr && slot != gone() && !f(slot)) return;
    }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Marks the slot of an erased member: a probe goes on past it. No object lives at
    // address 1.
    static T* gone() { return reinterpret_cast<T*>(std::uintptr_t{1}); }

    std::size_t home(const T* item) const {
        std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
        h *= 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(h ^ (h >> 32)) & (slots_.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

    std::size_t find(const T* item) const {
        for (std::size_t i = home(item);; i = next(i)) {
            if (slots_[i] == item) return i;
            if (slots_[i] == nullptr) return kNone;
        }
    }

    // Moves the members into a table a quarter full with `members` in it.
    void rebuild(std::size_t members) {
        std::vector<T*> items;
        items.reserve(members);
        visit([&](T* item) {
            items.push_back(item);
            return true;
        });
        std::size_t capacity = 16;
        while (capacity < 4 * members) capacity *= 2;
        slots_.assign(capacity, nullptr);
        hashed_ = true;
        size_ = gone_ = 0;
        for (T* item : items) {
            std::size_t i = home(item);
            while (slots_[i] != nullptr) i = next(i);
            slots_[i] = item;
            ++size_;
        }
    }

    // One: the only member, while slots_ is an empty vector (null for none). Small: the
    // members in a vector. Hashed: a power-of-two table of members, null (free) and gone()
    // slots, at most half of them taken by members and gone slots together.
    T* one_ = nullptr;
    std::vector<T*> slots_;
    bool hashed_ = false;
    std::size_t size_ = 0;  // members, when hashed
    std::size_t gone_ = 0;  // gone() slots, when hashed
};

}  // namespace tessly::core
