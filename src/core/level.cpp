/*
 * Gives each Level its name by indexing a table with the enumerator's code, and parses text by
 * comparing it, ASCII case ignored, against every level's name in order.
 */
#include "core/level.h"

#include <cstddef>

#include "core/text/ascii.h"

namespace tessly::core {

namespace {

constexpr std::array<std::string_view, 8> kNames = {"debug", "info", "notice", "warning",
                                                    "err",   "crit", "alert",  "console"};

}  // namespace

std::string_view level_name(Level level) {
    // Debug (code 0) gives "debug" and Console (code 7) gives "console".
    return kNames[static_cast<std::size_t>(level)];
}

std::string_view level_names() {
    return "debug, info, notice, warning, err, crit, alert, console";
}

std::optional<Level> parse_level(std::string_view text) {
    for (Level level : kAllLevels) {
        if (ascii_iequals(text, level_name(level))) return level;
    }
    return std::nullopt;
}

}  // namespace tessly::core
