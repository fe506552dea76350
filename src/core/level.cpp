#include "core/level.h"

#include <cstddef>

namespace tessly::core {

namespace {

constexpr std::array<std::string_view, 8> kNames = {"debug", "info", "notice", "warning",
                                                    "err",   "crit", "alert",  "console"};

bool equals_ascii_folded(std::string_view text, std::string_view lower_name) {
    if (text.size() != lower_name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_name[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view level_name(Level level) {
    return kNames[static_cast<std::size_t>(level)];
}

std::string_view level_names() {
    return "debug, info, notice, warning, err, crit, alert, console";
}

std::optional<Level> parse_level(std::string_view text) {
    for (Level level : kAllLevels) {
        if (equals_ascii_folded(text, level_name(level))) return level;
    }
    return std::nullopt;
}

}  // namespace tessly::core
