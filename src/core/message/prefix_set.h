#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tessly::core {

// A fixed list of message prefixes, indexed by first byte so that a test only compares the few
// prefixes that can match. Built at compile time.
template <std::size_t N>
class PrefixSet {
  public:
    constexpr explicit PrefixSet(std::array<std::string_view, N> prefixes) : sorted_(prefixes) {
        std::sort(sorted_.begin(), sorted_.end(),
                  [](std::string_view a, std::string_view b) { return first(a) < first(b); });
        std::size_t at = 0;
        for (std::size_t byte = 0; byte <= 256; ++byte) {
            while (at < N && first(sorted_[at]) < byte) ++at;
            start_[byte] = static_cast<unsigned char>(at);
        }
    }

    // Whether `text` begins with one of the prefixes.
    constexpr bool any_prefix_of(std::string_view text) const {
        if (text.empty()) return false;
        const auto byte = static_cast<unsigned char>(text.front());
        for (std::size_t i = start_[byte]; i < start_[byte + 1]; ++i) {
            if (text.starts_with(sorted_[i])) return true;
        }
        return false;
    }

  private:
    static constexpr std::size_t first(std::string_view s) {
        return s.empty() ? 0 : static_cast<unsigned char>(s.front());
    }

    static_assert(N < 256);
    std::array<std::string_view, N> sorted_;
    std::array<unsigned char, 257> start_{};
};

}  // namespace tessly::core
