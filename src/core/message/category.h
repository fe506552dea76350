#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

// Every category in code order.
std::array<Category, kCategoryCount> all_categories();

// The name users type after `--category` ("execute", "channel-data", ...).
std::string_view category_name(Category category);

// Exact, case-sensitive lookup of a category name.
std::optional<Category> parse_category(std::string_view name);

}  // namespace tessly::core
