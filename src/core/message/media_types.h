#pragma once

#include <cstdint>
#include <string_view>

#include "core/text/enum_names.h"

namespace tessly::core {

// Which SDP a marker line announces: FreeSWITCH logs "Local SDP", "Ring SDP" (the SDP sent with
// early media) and "Remote SDP"; a bare "... SDP:" line names no side.
enum class SdpDirection : std::uint8_t { Local, LocalRing, Remote, Unknown };

// The media of a codec negotiation ("Audio Codec Compare" or "Video Codec Compare").
enum class MediaKind : std::uint8_t { Audio, Video };

// Where a DTMF digit came from: RFC 2833 events in RTP, the channel's own queue, or SIP INFO.
enum class DtmfSource : std::uint8_t { Rtp, Channel, SipInfo };

// The display names.
inline constexpr auto kSdpDirectionNames = enum_names<SdpDirection>({
    {SdpDirection::Local, "local"},
    {SdpDirection::LocalRing, "local-ring"},
    {SdpDirection::Remote, "remote"},
    {SdpDirection::Unknown, "unknown"},
});
inline constexpr auto kMediaKindNames = enum_names<MediaKind>({
    {MediaKind::Audio, "audio"},
    {MediaKind::Video, "video"},
});
inline constexpr auto kDtmfSourceNames = enum_names<DtmfSource>({
    {DtmfSource::Rtp, "rtp"},
    {DtmfSource::Channel, "channel"},
    {DtmfSource::SipInfo, "sip-info"},
});

constexpr std::string_view sdp_direction_name(SdpDirection direction) {
    return kSdpDirectionNames.name(direction);
}
constexpr std::string_view media_kind_name(MediaKind media) {
    return kMediaKindNames.name(media);
}
constexpr std::string_view dtmf_source_name(DtmfSource source) {
    return kDtmfSourceNames.name(source);
}

}  // namespace tessly::core
