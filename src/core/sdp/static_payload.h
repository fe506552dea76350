#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessly::core {

// A static RTP payload type of the RTP audio/video profile (RFC 3551,
// tables 4 and 5): the encoding a payload type number means without an
// a=rtpmap line.
struct StaticPayload {
    std::string_view name;
    std::uint32_t clock_rate;
    std::optional<std::uint8_t> channels;  // audio only
};

// Nothing for unassigned, reserved and dynamic numbers (1, 2, 19, 96..127,
// ...): 1 and 2 were FS-1016 and G721 before RFC 3551 withdrew them.
std::optional<StaticPayload> static_payload(std::uint32_t payload_type);

}  // namespace tessly::core
