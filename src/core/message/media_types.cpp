/*
 * Maps the SDP direction, media kind and DTMF source enums to the display names the printer shows,
 * with a fallback name for any value no case names.
 */
#include "core/message/media_types.h"

namespace tessly::core {

std::string_view sdp_direction_name(SdpDirection direction) {
    switch (direction) {
        case SdpDirection::Local:
            return "local";
        case SdpDirection::LocalRing:
            return "local-ring";
        case SdpDirection::Remote:
            return "remote";
        case SdpDirection::Unknown:
            break;
    }
    // Unknown, and any value outside the named cases, falls through to "unknown".
    return "unknown";
}

std::string_view media_kind_name(MediaKind media) {
    // Every value other than Video, including one outside the enum, reads as "audio".
    return media == MediaKind::Video ? "video" : "audio";
}

std::string_view dtmf_source_name(DtmfSource source) {
    switch (source) {
        case DtmfSource::Rtp:
            return "rtp";
        case DtmfSource::Channel:
            return "channel";
        case DtmfSource::SipInfo:
            break;
    }
    // SipInfo and any value no case names end here as "sip-info".
    return "sip-info";
}

}  // namespace tessly::core
