#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/entry/attached_block.h"
#include "core/entry/entry_warning.h"
#include "core/message/message_kind.h"

namespace tessly::core {

// The block collector of one entry under construction: what it is collecting from the lines
// attached to the entry. The entry stream starts it from the primary message's classification
// (`begin_block`), feeds it the attached lines and cut notices, and finishes it with the entry.
struct BlockCollector {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct ChannelData {
        std::vector<NameValue> fields;
        std::vector<NameValue> variables;
        // A variable whose value still runs over further lines.
        std::optional<NameValue> open_variable;
        // The open variable was cut by mod_logfile's write buffer.
        bool cut = false;
        bool operator==(const ChannelData&) const = default;
    };
    struct Sdp {
        SdpDirection direction = SdpDirection::Unknown;
        std::vector<std::string> lines;
        bool operator==(const Sdp&) const = default;
    };
    struct CodecNegotiation {
        MediaKind media = MediaKind::Audio;
        std::vector<CodecComparison> comparisons;
        std::vector<CodecDesc> matches;
        std::vector<CodecDesc> near_matches;
        bool operator==(const CodecNegotiation&) const = default;
    };

    std::variant<Idle, ChannelData, Sdp, CodecNegotiation> state;

    // The media of a codec negotiation in progress, if that is what is collected.
    std::optional<MediaKind> codec_media() const;
};

struct BlockStart {
    BlockCollector collector;
    std::optional<EntryWarning> warning;
};

// The collector for an entry whose primary message classified as `kind`; the message itself is
// fed as the first codec line of a codec negotiation.
BlockStart begin_block(const MessageKind& kind, std::string_view message);
// The same, resetting an existing collector in place.
std::optional<EntryWarning> begin_block(BlockCollector& collector, const MessageKind& kind,
                                        std::string_view message);

// A later codec negotiation record of the same channel and media. Only a codec negotiation
// collects it.
std::optional<EntryWarning> feed_codec_line(BlockCollector& collector, std::string_view message);

// One attached line's text: for a line that carried the entry's UUID prefix the text after the
// prefix (`uuid_prefixed` set), otherwise the whole line.
std::optional<EntryWarning> feed_line(BlockCollector& collector, std::string_view line,
                                      bool uuid_prefixed);

// The previous physical piece was cut by mod_logfile's write buffer; called before the next
// attached line is fed.
std::optional<EntryWarning> note_cut(BlockCollector& collector);

struct FinishedBlock {
    std::optional<AttachedBlock> block;
    std::vector<EntryWarning> warnings;
};

// The entry has ended: what was collected. Leaves the collector idle.
FinishedBlock finish_block(BlockCollector& collector);

}  // namespace tessly::core
