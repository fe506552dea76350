/*
 * Names categories by code: kNames is indexed by the enumerator's value, all_categories casts each
 * index below kCategoryCount, and parse_category scans the table for an exact, case-sensitive
 * match.
 */
#include "core/message/category.h"

namespace tessly::core {

namespace {

constexpr std::array<std::string_view, kCategoryCount> kNames = {
    "execute",  "dialplan",          "channel-data", "channel-field",
    "variable", "sdp-marker",        "state-change", "codec-negotiation",
    "media",    "channel-lifecycle", "sip-invite",   "event-socket",
    "dtmf",     "general",           "file-change",  "date-change",
};

}  // namespace

std::array<Category, kCategoryCount> all_categories() {
    std::array<Category, kCategoryCount> all{};
    for (std::size_t i = 0; i < kCategoryCount; ++i) all[i] = static_cast<Category>(i);
    return all;
}

std::string_view category_name(Category category) {
    return kNames[static_cast<std::size_t>(category)];
}

std::optional<Category> parse_category(std::string_view name) {
    for (std::size_t i = 0; i < kCategoryCount; ++i) {
        // The index of the match is the category's code, so "dtmf" at index 12 gives Dtmf.
        if (kNames[i] == name) return static_cast<Category>(i);
    }
    return std::nullopt;
}

}  // namespace tessly::core
