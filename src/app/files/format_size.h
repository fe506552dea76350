#pragma once

#include <cstdint>
#include <string>

namespace tessly::app {

// A byte count as `list` shows it: 512B, 1.5K, 3.0M, 1.2G (one decimal,
// ties to even).
std::string format_size(std::uint64_t bytes);

}  // namespace tessly::app
