#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessly::core {

// FreeSWITCH's log levels, from least to most severe. Filters compare levels
// by this order, so the enumerators must stay in it.
enum class Level : std::uint8_t { Debug, Info, Notice, Warning, Err, Crit, Alert, Console };

inline constexpr std::array<Level, 8> kAllLevels = {Level::Debug,   Level::Info,   Level::Notice,
                                                    Level::Warning, Level::Err,    Level::Crit,
                                                    Level::Alert,   Level::Console};

// The level's name as FreeSWITCH writes it (lower case) and as `--level` takes it.
std::string_view level_name(Level level);

// The eight names in order, joined with ", " (for "valid levels: ...").
std::string_view level_names();

// An ASCII case-insensitive exact match of one of the eight names: "ERR" and
// "Warning" are levels, "error", "warn" and "err " are not.
std::optional<Level> parse_level(std::string_view text);

}  // namespace tessly::core
