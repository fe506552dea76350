#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessly::core {

// What one entry keeps of its attached lines. A CHANNEL_DATA dump or an SDP body has tens of
// lines; a runaway writer can follow one record with millions. The first lines within both
// bounds are kept; the rest are counted.
struct AttachedLimit {
    std::uint32_t lines = 100'000;
    std::uint64_t bytes = std::uint64_t{64} << 20;  // with a line feed after each line
    bool operator==(const AttachedLimit&) const = default;
};

// The lines attached to an entry, as read: one text buffer holding every line followed by a
// line feed, and the 32-bit start offset of each line. One allocation grows for the whole
// entry instead of one per line. Once a line is past the limit, it and every later line are
// only counted (`more`), so the kept lines are always the first ones.
class AttachedLines {
  public:
    // The most the buffer may ever hold: offsets are 32-bit.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 32;

    explicit AttachedLines(AttachedLimit limit = {});

    std::size_t size() const { return offsets_.size(); }
    bool empty() const { return offsets_.empty(); }
    // The attached lines counted past the limit, not kept.
    std::uint64_t more() const { return more_; }

    // Line `i` without its line feed.
    std::string_view line(std::size_t i) const;
    std::string_view operator[](std::size_t i) const { return line(i); }

    // Forgets every line and keeps the storage for the next ones, under `limit`.
    void reset(AttachedLimit limit);

    // Whether `add(text)` would keep it.
    bool keeps(std::string_view text) const {
        return more_ == 0 && offsets_.size() < limit_.lines &&
               buffer_.size() + text.size() < limit_.bytes;
    }
    // Stores a copy of `text`; past the limit it only counts it (and returns false).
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
        return buffer_ == other.buffer_ && offsets_ == other.offsets_ && more_ == other.more_;
    }

  private:
    std::string buffer_;
    std::vector<std::uint32_t> offsets_;
    std::uint64_t more_ = 0;
    AttachedLimit limit_;
};

}  // namespace tessly::core
