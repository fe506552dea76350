/*
 * Returns the version text fixed at build time by the TESSLY_VERSION macro.
 */
#include "core/version.h"

namespace tessly::core {

std::string_view version() {
    return TESSLY_VERSION;
}

}  // namespace tessly::core
