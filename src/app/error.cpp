#include "app/error.h"

#include <fmt/core.h>

#include <cstring>

#include "core/text/control_chars.h"

namespace tessly::app {

std::string os_error(int errnum) {
    return fmt::format("{} (os error {})", std::strerror(errnum), errnum);
}

std::string internal_error_message(std::string_view what) {
    return fmt::format("tessly: internal error: {}; please report it with the command line",
                       core::escape_control_chars(what));
}

}  // namespace tessly::app
