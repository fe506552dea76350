#include "app/error.h"

#include <fmt/core.h>

#include <cstring>

namespace tessly::app {

std::string os_error(int errnum) {
    return fmt::format("{} (os error {})", std::strerror(errnum), errnum);
}

}  // namespace tessly::app
