#pragma once

#include <cstdint>
#include <string_view>

namespace tessly::core {

// Which SDP a marker line announces: FreeSWITCH logs "Local SDP", "Ring SDP" (the SDP sent with
// early media) and "Remote SDP"; a bare "... SDP:" line names no side.
enum class SdpDirection : std::uint8_t { Local, LocalRing, Remote, Unknown };

// The media of a codec negotiation ("Audio Codec Compare" or "Video Codec Compare").
enum class MediaKind : std::uint8_t { Audio, Video };

// Where a DTMF digit came from: RFC 2833 events in RTP, the channel's own queue, or SIP INFO.
enum class DtmfSource : std::uint8_t { Rtp, Channel, SipInfo };

// Display names: "local", "local-ring", "remote", "unknown".
std::string_view sdp_direction_name(SdpDirection direction);
// "audio" or "video".
std::string_view media_kind_name(MediaKind media);
// "rtp", "channel", "sip-info".
std::string_view dtmf_source_name(DtmfSource source);

}  // namespace tessly::core
