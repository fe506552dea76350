#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "core/codec/codec_desc.h"
#include "core/message/media_types.h"

namespace tessly::core {

// "Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]": the offered codec
// and the local one compared with it.
struct CodecComparison {
    CodecDesc first;
    CodecDesc second;
    bool operator==(const CodecComparison&) const = default;
};
// "... [PCMU:0:8000:20:64000:1] is saved as a match"
struct CodecMatch {
    CodecDesc codec;
    bool operator==(const CodecMatch&) const = default;
};
// "... [PCMU:0:8000:20:64000:1] is saved as a near-match"
struct CodecNearMatch {
    CodecDesc codec;
    bool operator==(const CodecNearMatch&) const = default;
};
// "... [G722:9:8000:20:64000:1] was not saved"
struct CodecNotSaved {
    CodecDesc codec;
    bool operator==(const CodecNotSaved&) const = default;
};
// A line that is none of these; with the token's error when a token was refused.
struct CodecUnrecognized {
    std::optional<CodecError> error;
    bool operator==(const CodecUnrecognized&) const = default;
};

using CodecLine =
    std::variant<CodecComparison, CodecMatch, CodecNearMatch, CodecNotSaved, CodecUnrecognized>;

// Reads one codec negotiation message of a block of the given media.
CodecLine parse_codec_line(std::string_view line, MediaKind media);

}  // namespace tessly::core
