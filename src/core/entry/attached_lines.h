#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessly::core {

// The lines attached to an entry, as read: one text buffer holding every line followed by a
// line feed, and the 32-bit start offset of each line. One allocation grows for the whole
// entry instead of one per line.
class AttachedLines {
  public:
    // The most the buffer may hold before it refuses lines: offsets are 32-bit.
    static constexpr std::uint64_t kDefaultLimit = std::uint64_t{1} << 32;

    AttachedLines() = default;
    // A store that is full once its buffer holds `limit` bytes or more (at most the default).
    explicit AttachedLines(std::uint64_t limit);

    std::size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }

    // Line `i` without its line feed.
    std::string_view line(std::size_t i) const;
    std::string_view operator[](std::size_t i) const { return line(i); }

    // Forgets every line and keeps the storage for the next ones.
    void clear() {
        buffer_.clear();
        offsets_.clear();
    }

    // Stores a copy of `text`; a full store refuses it and keeps nothing of it.
    bool add(std::string_view text);

    class iterator {
      public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;
        using reference = std::string_view;
        using pointer = void;

        iterator() = default;
        iterator(const AttachedLines* lines, std::size_t index) : lines_(lines), index_(index) {}
        std::string_view operator*() const { return lines_->line(index_); }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

      private:
        const AttachedLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

    bool operator==(const AttachedLines& other) const {
        return buffer_ == other.buffer_ && offsets_ == other.offsets_;
    }

  private:
    std::string buffer_;
    std::vector<std::uint32_t> offsets_;
    std::uint64_t limit_ = kDefaultLimit;
};

}  // namespace tessly::core
