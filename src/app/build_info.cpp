/*
 * Builds the version string once, on first use: the core version, then the commit in parentheses
 * when one is known.
 */
#include "app/build_info.h"

#include <string>

#include "core/version.h"

namespace tessly::app {

std::string_view version_text() {
    static const std::string text = [] {
        std::string t(core::version());
        if (!build_commit().empty()) t += " (" + std::string(build_commit()) + ")";
        return t;
    }();
    return text;
}

}  // namespace tessly::app
