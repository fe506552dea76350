#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessly::core {

// What FreeSWITCH knows about a codec by its encoding name: the spelling it
// uses for the name and the defaults it assumes when the SDP does not say
// otherwise.
struct CodecInfo {
    std::string_view name;                  // canonical spelling: PCMU, opus, iLBC, SPEEX
    bool video = false;                     // a video codec (no packet time, no fixed rate)
    std::optional<std::uint32_t> ptime_ms;  // default packet time
    std::optional<std::uint32_t> bitrate;   // default bit rate in bits per second
};

// Looks an encoding name up ignoring ASCII case; nothing for an unknown name.
const CodecInfo* find_codec(std::string_view encoding_name);

// The canonical spelling of a known name, else the name as given.
std::string_view canonical_codec_name(std::string_view encoding_name);

// iLBC's packet time and bit rate for an fmtp "mode" value (20 or 30).
std::optional<CodecInfo> ilbc_mode(std::uint32_t mode);

}  // namespace tessly::core
