#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessly::core {

// The conference a channel is in. `id` tells runs of a conference apart: it
// is the UUID of the channel that joined first while nobody tracked was in a
// conference of that name, so a room emptied and filled again gets a new id.
struct ConferenceMembership {
    std::string name;
    std::string id;
    std::optional<std::string> profile;          // after the last '@' of the data
    std::optional<std::string> conference_uuid;  // the conference_uuid variable
    std::optional<std::uint32_t> member_id;      // the conference_member_id variable
    bool operator==(const ConferenceMembership&) const = default;
};

}  // namespace tessly::core
