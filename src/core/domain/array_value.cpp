/*
 * Splits FreeSWITCH array values into items by walking the text after "ARRAY::" from one separator
 * to the next. The same walker fills the item list and counts items, so both always agree.
 */
#include "core/domain/array_value.h"

namespace tessly::core {

namespace {

// Calls f on every item of the text after the prefix.
template <typename F>
void for_each_item(std::string_view rest, F&& f) {
    std::size_t start = 0;
    while (true) {
        // "a|:|:b" gives "a", "" and "b". A bare "ARRAY::" gives one empty item, so its count is
        // 1, not 0.
        std::size_t sep = rest.find(kArraySeparator, start);
        if (sep == std::string_view::npos) {
            f(rest.substr(start));
            return;
        }
        f(rest.substr(start, sep - start));
        start = sep + kArraySeparator.size();
    }
}

}  // namespace

std::optional<std::vector<std::string_view>> parse_array_value(std::string_view value) {
    if (!is_array_value(value)) return std::nullopt;
    std::vector<std::string_view> items;
    for_each_item(value.substr(kArrayPrefix.size()),
                  [&](std::string_view item) { items.push_back(item); });
    return items;
}

std::size_t array_item_count(std::string_view value) {
    if (!is_array_value(value)) return 0;
    std::size_t n = 0;
    for_each_item(value.substr(kArrayPrefix.size()), [&](std::string_view) { ++n; });
    return n;
}

}  // namespace tessly::core
