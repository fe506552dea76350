#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace tessly::core {

// FreeSWITCH channel UUIDs: 36 bytes in the 8-4-4-4-12 shape, `-` at bytes
// 8, 13, 18 and 23 and ASCII hex digits (either case) everywhere else. The
// version and variant nibbles are not examined.
inline constexpr std::size_t kUuidLength = 36;

// True when the 36 bytes at `p` have the UUID shape. The caller guarantees
// that 36 bytes are readable.
bool uuid_shape_at(const char* p);

// True when the whole text is exactly one UUID.
bool is_uuid(std::string_view text);

// One UUID-shaped window found in a text.
struct UuidHit {
    std::string_view uuid;  // 36 bytes, a view into the searched text
    std::size_t offset;     // byte offset of `uuid` in the searched text
    friend bool operator==(const UuidHit&, const UuidHit&) = default;
};

// Every UUID-shaped 36-byte window of a text, left to right, not overlapping:
// after a hit the search resumes at the byte after it. What stands before or
// after a window is not tested, so a UUID inside a longer run of hex digits
// is found at the first window that fits.
//
//     for (UuidHit hit : find_uuids(message)) ...
class UuidRange {
  public:
    class iterator {
      public:
        using value_type = UuidHit;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        using reference = const UuidHit&;
        using pointer = const UuidHit*;

        iterator() = default;
        reference operator*() const { return hit_; }
        pointer operator->() const { return &hit_; }
        iterator& operator++() {
            advance(hit_.offset + kUuidLength);
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.done_ == b.done_ && (a.done_ || a.hit_.offset == b.hit_.offset);
        }

      private:
        friend class UuidRange;
        iterator(std::string_view text, std::size_t from) : text_(text), done_(false) {
            advance(from);
        }
        void advance(std::size_t from);

        std::string_view text_;
        UuidHit hit_{};
        bool done_ = true;
    };

    explicit UuidRange(std::string_view text) : text_(text) {}
    iterator begin() const { return iterator(text_, 0); }
    iterator end() const { return iterator(); }

  private:
    std::string_view text_;
};

inline UuidRange find_uuids(std::string_view text) {
    return UuidRange(text);
}

}  // namespace tessly::core
