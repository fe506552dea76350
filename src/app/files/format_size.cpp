#include "app/files/format_size.h"

#include <fmt/core.h>

#include <cfenv>
#include <cmath>

namespace tessly::app {

std::string format_size(std::uint64_t bytes) {
    constexpr double kib = 1024.0, mib = kib * 1024, gib = mib * 1024;
    if (bytes < 1024) return fmt::format("{}B", bytes);
    const double n = static_cast<double>(bytes);
    const auto [unit, suffix] = n < mib   ? std::pair{kib, 'K'}
                                : n < gib ? std::pair{mib, 'M'}
                                          : std::pair{gib, 'G'};
    // nearbyint rounds in the default mode, to nearest with ties to even:
    // 1280 bytes are 1.25K and print as 1.2K.
    const double tenths = std::nearbyint(n / unit * 10.0);
    return fmt::format("{:.1f}{}", tenths / 10.0, suffix);
}

}  // namespace tessly::app
