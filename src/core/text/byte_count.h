#pragma once

#include <cstdint>
#include <string_view>

namespace tessly::core {

// How many times `byte` occurs in `text`: the line feeds of a block of a log, at the speed
// memory gives them (16 bytes per step).
std::uint64_t count_byte(std::string_view text, char byte);

}  // namespace tessly::core
