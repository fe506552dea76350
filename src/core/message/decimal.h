#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessly::core {

// Reads an unsigned decimal number the way FreeSWITCH's numbers are read from log text: one
// optional leading "+", then at least one ASCII digit and nothing else, no larger than `max`.
// A lone "+" or "-", any other byte, or an overflow gives nothing.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max);

}  // namespace tessly::core
