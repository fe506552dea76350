#pragma once

#include <optional>
#include <string_view>

#include "core/line.h"

namespace tessly::core {

// The rules by which the entry stream tells a line that continues a record from one that
// begins a new one; the skimmer, the pass planner and the split point follow the same.

// FreeSWITCH prefixes each line of a multi-line record with the channel UUID; an EXECUTE line
// or another channel's UUID begins a record of its own. Whether the UUID-prefixed `line`
// continues the record open for channel `open_uuid` (none: no such record is open).
inline bool continues_channel_record(const LogLine& line,
                                     std::optional<std::string_view> open_uuid) {
    return open_uuid && line.uuid && *open_uuid == *line.uuid &&
           !line.message.starts_with("EXECUTE ");
}

// An "Audio/Video Codec Compare" record may continue the codec negotiation of its channel
// rather than begin an entry.
inline bool is_codec_compare(std::string_view message) {
    return message.starts_with("Audio Codec Compare ") ||
           message.starts_with("Video Codec Compare ");
}

}  // namespace tessly::core
