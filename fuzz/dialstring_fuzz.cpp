// Feeds arbitrary bytes to the bridge dial-string parser and renders every leg.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/domain/array_value.h"
#include "core/domain/dial_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The raw bytes are viewed as text in place, with no copy and no encoding check.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto dial = tessly::core::parse_dial_string(text);
    // Input that does not parse as a dial string ends the run here.
    if (!dial) return 0;
    // Results are discarded; the calls run only to exercise the parsers on each variable value and
    // each leg.
    for (const auto& v : dial->variables) tessly::core::parse_array_value(v.value);
    for (const auto& group : dial->groups) {
        for (const auto& leg : group.legs) {
            auto endpoint = tessly::core::render_endpoint(leg);
            tessly::core::describe_endpoint(endpoint);
            // Looked up per leg with the whole dial string.
            tessly::core::leg_variable(*dial, leg, "origination_uuid");
        }
    }
    return 0;
}
