#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <string_view>

namespace tessly::core {

// A byte range [start, end) of a text. What is cut out of a text is kept as its range rather
// than a copy or a view: it costs no allocation, and it stays right when the text is copied or
// moved along with it (a view into a short string would not).
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;

    std::string_view of(std::string_view text) const { return text.substr(start, end - start); }
    std::size_t size() const { return end - start; }
    bool empty() const { return end == start; }
    bool operator==(const TextRange&) const = default;
};

// The range of `part`, a view into `text`; an empty part is the empty range at 0.
inline TextRange range_in(std::string_view text, std::string_view part) {
    if (part.empty()) return {};
    assert(!std::less<const char*>()(part.data(), text.data()) &&
           !std::less<const char*>()(text.data() + text.size(), part.data() + part.size()));
    const auto start = static_cast<std::size_t>(part.data() - text.data());
    return {start, start + part.size()};
}

}  // namespace tessly::core
