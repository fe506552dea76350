#include "app/start.h"

#include <fmt/core.h>

#include "core/version.h"

namespace tessly::app {

int start(int, char**) {
    fmt::print("tessly {}\n", core::version());
    return 0;
}

}  // namespace tessly::app
