#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessly::core {

// Transparent hash so maps keyed by std::string can be probed with a
// std::string_view without building a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

}  // namespace tessly::core
