#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/attached_block.h"

namespace tessly::core {

// What an SDP body logged by FreeSWITCH offers or answers, per media line:
// the codecs with their rates and packet times, the telephone-event and
// comfort-noise formats, and the payload types nothing names.

enum class MediaDirection {
    SendRecv,
    SendOnly,
    RecvOnly,
    Inactive,
};

// "sendrecv", "sendonly", "recvonly", "inactive": the SDP attribute names.
std::string_view media_direction_name(MediaDirection direction);

struct SdpCodec {
    std::string name;  // canonical spelling from the codec table, else as written; "T.38"
    std::uint8_t payload_type = 0;
    std::uint32_t clock_rate = 0;
    std::optional<std::uint8_t> channels;
    std::optional<std::uint32_t> ptime;     // milliseconds
    std::optional<std::uint32_t> maxptime;  // milliseconds
    std::optional<std::uint32_t> bitrate;   // bits per second
    std::optional<std::string> fmtp;
    bool from_rtpmap = false;  // declared by a=rtpmap rather than the static table
    MediaDirection direction = MediaDirection::SendRecv;
    bool t38 = false;  // the single entry of an image (fax) media line
};

enum class SdpEventKind {
    TelephoneEvent,  // RFC 4733 DTMF events
    ComfortNoise,    // CN
};

struct SdpEvent {
    SdpEventKind kind = SdpEventKind::TelephoneEvent;
    std::uint8_t payload_type = 0;
    std::uint32_t rate = 0;
    bool from_rtpmap = false;
    std::optional<std::string> fmtp;
};

struct SdpMedia {
    std::string media;       // audio, video, image, application, ... as written
    std::uint16_t port = 0;  // 0: the stream is disabled (held or declined)
    std::string protocol;
    std::string format_list;
    MediaDirection direction = MediaDirection::SendRecv;
    std::vector<SdpCodec> codecs;
    std::vector<SdpEvent> events;
    std::vector<std::uint8_t> unnamed;
};

struct SdpSummary {
    std::vector<SdpMedia> media;  // one per m= line, in order
};

// Summarises SDP text. Nothing for an empty (all white space) text or one
// the SDP parser refuses, or one with a non-numeric RTP payload type or a
// malformed a=rtpmap or a=fmtp; `error`, when given, then receives the
// reason (never shown to the user).
std::optional<SdpSummary> summarize_sdp(std::string_view text, std::string* error = nullptr);

// The summary of SDP lines joined with line feeds.
std::optional<SdpSummary> parse_sdp_lines(std::span<const std::string> lines);

// The summary of an SDP block's body.
std::optional<SdpSummary> parse_sdp_block(const SdpBlock& block);

// The encoding names of every media line's codecs, in order (events,
// unnamed payload types and T.38 entries left out): what --codec matches.
std::vector<std::string_view> sdp_codec_names(const SdpSummary& summary);

// At most two lines for the printer: the codecs, events and unnamed payload
// types of the active audio, video and image media lines; then the notes on
// held (port 0) and skipped (nothing playable) media lines.
std::vector<std::string> sdp_summary_lines(const SdpSummary& summary);

}  // namespace tessly::core
