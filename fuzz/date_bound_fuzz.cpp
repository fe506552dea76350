// A user's date bound (--from/--until, "2024-03-05T14:07"): a bound the check accepts becomes a
// full key YYYY-MM-DD-hh-mm-ss on either side, the lower key never after the upper one; a bound
// it refuses gets a message without raw control characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/files/date_range.h"
#include "core/text/control_chars.h"
#include "fuzz_check.h"

using tessly::fuzz::check;
using namespace tessly::app;

namespace {

bool key_shaped(const std::string& key) {
    if (key.size() != 19) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const bool dash = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (dash ? key[i] != '-' : (key[i] < '0' || key[i] > '9')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bound = tessly::fuzz::text_of(data, size);
    const std::string lower = bound_key(bound, BoundSide::Lower);
    const std::string upper = bound_key(bound, BoundSide::Upper);
    if (is_valid_bound(bound)) {
        check(key_shaped(lower) && key_shaped(upper));
        check(lower <= upper);
        // A year the bound gives is kept on both sides; only missing pieces differ.
        if (bound[0] >= '0' && bound[0] <= '9') check(lower.substr(0, 4) == upper.substr(0, 4));
    } else {
        check(!tessly::core::has_control_chars(invalid_bound_message(bound)));
    }
    return 0;
}
