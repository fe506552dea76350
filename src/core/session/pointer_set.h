#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tessly::core {

// A set of pointers that is mostly one or two long (the sessions of one channel name or one
// bridge target): a plain vector while small, so that it costs one small allocation and no
// hashing, and a hash set once it grows past kSmall, so that a name shared by very many
// sessions still inserts and erases in constant time.
template <typename T>
class PointerSet {
  public:
    static constexpr std::size_t kSmall = 32;

    void insert(T* item) {
        if (hashed_) {
            hashed_->insert(item);
            return;
        }
        if (std::find(few_.begin(), few_.end(), item) != few_.end()) return;
        if (few_.size() < kSmall) {
            few_.push_back(item);
            return;
        }
        hashed_ = std::make_unique<std::unordered_set<T*>>(few_.begin(), few_.end());
        hashed_->insert(item);
        few_.clear();
        few_.shrink_to_fit();
    }

    void erase(T* item) {
        if (hashed_) {
            hashed_->erase(item);
            return;
        }
        const auto it = std::find(few_.begin(), few_.end(), item);
        if (it == few_.end()) return;
        *it = few_.back();
        few_.pop_back();
    }

    bool contains(T* item) const {
        return hashed_ ? hashed_->count(item) != 0
                       : std::find(few_.begin(), few_.end(), item) != few_.end();
    }
    bool empty() const { return hashed_ ? hashed_->empty() : few_.empty(); }
    std::size_t size() const { return hashed_ ? hashed_->size() : few_.size(); }

    // Calls `f` with each member, in no particular order, until it returns false.
    template <typename F>
    void visit(F&& f) const {
        if (hashed_) {
            for (T* item : *hashed_)
                if (!f(item)) return;
        } else {
            for (T* item : few_)
                if (!f(item)) return;
        }
    }

  private:
    std::vector<T*> few_;
    std::unique_ptr<std::unordered_set<T*>> hashed_;
};

}  // namespace tessly::core
