#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/enum_names.h"

namespace tessly::core {

// FreeSWITCH's log levels, from least to most severe. Filters compare levels
// by this order, so the enumerators must stay in it.
enum class Level : std::uint8_t { Debug, Info, Notice, Warning, Err, Crit, Alert, Console };

// The names as FreeSWITCH writes them (lower case) and as `--level` takes them.
inline constexpr auto kLevelNames = enum_names<Level>({
    {Level::Debug, "debug"},
    {Level::Info, "info"},
    {Level::Notice, "notice"},
    {Level::Warning, "warning"},
    {Level::Err, "err"},
    {Level::Crit, "crit"},
    {Level::Alert, "alert"},
    {Level::Console, "console"},
});

inline constexpr std::array<Level, 8> kAllLevels = kLevelNames.values();

constexpr std::string_view level_name(Level level) {
    return kLevelNames.name(level);
}

// The eight names in order, joined with ", " (for "valid levels: ...").
inline std::string level_names() {
    return kLevelNames.joined(", ");
}

// An ASCII case-insensitive exact match of one of the eight names: "ERR" and
// "Warning" are levels, "error", "warn" and "err " are not.
constexpr std::optional<Level> parse_level(std::string_view text) {
    return kLevelNames.parse_ignoring_case(text);
}

}  // namespace tessly::core
