#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/message/media_types.h"

namespace tessly::core {

// One codec as FreeSWITCH prints it between square brackets in its codec negotiation records:
// "PCMU:0:8000:20:64000:1" for audio (name, payload type, clock rate, ptime, bitrate,
// channels), "H264:102" for video (name and payload type only).
struct CodecDesc {
    std::string name;  // never empty, case as written
    std::uint8_t payload_type = 0;
    std::optional<std::uint32_t> clock_rate;
    std::optional<std::uint32_t> ptime;
    std::optional<std::uint32_t> bitrate;
    std::optional<std::uint8_t> channels;

    bool operator==(const CodecDesc&) const = default;
};

// Why a codec token was refused.
struct CodecError {
    enum class Kind : std::uint8_t { FieldCount, NonNumeric, EmptyName };
    Kind kind = Kind::EmptyName;
    std::size_t field_count = 0;         // FieldCount
    MediaKind media = MediaKind::Audio;  // FieldCount
    std::string_view label;              // NonNumeric: "payload type", "clock rate", ...

    bool operator==(const CodecError&) const = default;
};

// "5 fields is not a audio codec token", "non-numeric ptime", "empty codec name".
std::string describe(const CodecError& error);

// Reads a token (the text between the brackets) for the given media.
std::variant<CodecDesc, CodecError> parse_codec_desc(std::string_view token, MediaKind media);

// "PCMU:0 8000Hz 20ms 64000b 1ch"; "H264:102" for a video codec.
std::string display(const CodecDesc& codec);

}  // namespace tessly::core
