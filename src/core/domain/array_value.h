#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tessly::core {

// FreeSWITCH array variables: "ARRAY::" followed by the items separated by
// "|:", e.g. ARRAY::sip_h_X-A=1|:sip_h_X-B=2.

constexpr std::string_view kArrayPrefix = "ARRAY::";
constexpr std::string_view kArraySeparator = "|:";

constexpr bool is_array_value(std::string_view value) {
    return value.starts_with(kArrayPrefix);
}

// The items of an array value, as views into it (empty items kept); nothing
// when the value does not start with "ARRAY::". Linear in the value's length.
std::optional<std::vector<std::string_view>> parse_array_value(std::string_view value);

// The number of items without building the list; 0 for a non-array value.
std::size_t array_item_count(std::string_view value);

}  // namespace tessly::core
