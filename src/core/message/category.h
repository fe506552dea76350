#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/enum_names.h"

namespace tessly::core {

// What a FreeSWITCH message is about. The codes are stable: they order summaries and index
// `MessagePayload`. The last two are never produced by `classify`; the query driver inserts
// them as separator entries.
enum class Category : std::uint8_t {
    Execute,
    Dialplan,
    ChannelData,
    ChannelField,
    Variable,
    SdpMarker,
    StateChange,
    CodecNegotiation,
    Media,
    ChannelLifecycle,
    SipInvite,
    EventSocket,
    Dtmf,
    General,
    FileChange,
    DateChange,
};

inline constexpr std::size_t kCategoryCount = 16;

// The names users type after `--category` and summaries show.
inline constexpr auto kCategoryNames = enum_names<Category>({
    {Category::Execute, "execute"},
    {Category::Dialplan, "dialplan"},
    {Category::ChannelData, "channel-data"},
    {Category::ChannelField, "channel-field"},
    {Category::Variable, "variable"},
    {Category::SdpMarker, "sdp-marker"},
    {Category::StateChange, "state-change"},
    {Category::CodecNegotiation, "codec-negotiation"},
    {Category::Media, "media"},
    {Category::ChannelLifecycle, "channel-lifecycle"},
    {Category::SipInvite, "sip-invite"},
    {Category::EventSocket, "event-socket"},
    {Category::Dtmf, "dtmf"},
    {Category::General, "general"},
    {Category::FileChange, "file-change"},
    {Category::DateChange, "date-change"},
});
static_assert(kCategoryNames.entries().size() == kCategoryCount);

// Every category in code order.
constexpr std::array<Category, kCategoryCount> all_categories() {
    return kCategoryNames.values();
}

// "execute", "channel-data", ...
constexpr std::string_view category_name(Category category) {
    return kCategoryNames.name(category);
}

// Exact, case-sensitive lookup of a category name.
constexpr std::optional<Category> parse_category(std::string_view name) {
    return kCategoryNames.parse(name);
}

}  // namespace tessly::core
