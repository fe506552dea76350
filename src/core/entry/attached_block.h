#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/codec/codec_line.h"
#include "core/message/media_types.h"

namespace tessly::core {

using NameValue = std::pair<std::string, std::string>;

// A CHANNEL_DATA dump: "Channel-State: [CS_EXECUTE]" field lines and
// "variable_sip_from_user: [1000]" variable lines, in arrival order. Variable names keep
// their "variable_" prefix; a multi-line value keeps its line feeds.
struct ChannelDataBlock {
    std::vector<NameValue> fields;
    std::vector<NameValue> variables;
    bool operator==(const ChannelDataBlock&) const = default;
};

// The lines of an SDP body logged after a "Local SDP:", "Remote SDP:" or "Ring SDP:" line (or
// starting with "v=0"), as written, empty lines included.
struct SdpBlock {
    SdpDirection direction = SdpDirection::Unknown;
    std::vector<std::string> lines;
    bool operator==(const SdpBlock&) const = default;
};

// A run of "Audio Codec Compare" or "Video Codec Compare" records.
struct CodecNegotiationBlock {
    MediaKind media = MediaKind::Audio;
    std::vector<CodecComparison> comparisons;
    std::vector<CodecDesc> matches;
    std::vector<CodecDesc> near_matches;
    bool operator==(const CodecNegotiationBlock&) const = default;
};

// The structured content of an entry's attached lines.
using AttachedBlock = std::variant<ChannelDataBlock, SdpBlock, CodecNegotiationBlock>;

}  // namespace tessly::core
