#include "core/entry/block_collector.h"

#include "core/message/classify.h"
#include "core/message/shapes.h"
#include "core/text/white_space.h"

namespace tessly::core {

namespace {

using Idle = BlockCollector::Idle;
using ChannelData = BlockCollector::ChannelData;
using Sdp = BlockCollector::Sdp;
using CodecNegotiation = BlockCollector::CodecNegotiation;

std::string variable_name(const MessageView& v) {
    if (!v.name_is_bare) return std::string(v.name);
    std::string name;
    name.reserve(9 + v.name.size());
    name.append("variable_").append(v.name);
    return name;
}

// Drops one leading "[" and then, if more than that "[" was there, one trailing "]".
std::string_view strip_brackets(std::string_view value) {
    if (value.empty() || value.front() != '[') return value;
    value.remove_prefix(1);
    if (!value.empty() && value.back() == ']') value.remove_suffix(1);
    return value;
}

void close_variable(ChannelData& data) {
    data.variables.push_back(std::move(*data.open_variable));
    data.open_variable.reset();
}

// A line of an open multi-line variable; the line ending in "]" closes it.
void continue_variable(ChannelData& data, std::string_view line) {
    std::string& value = data.open_variable->second;
    value.push_back('\n');
    value.append(line);
    if (!line.empty() && line.back() == ']') {
        value.pop_back();
        close_variable(data);
    }
}

// A field or variable line, or a line that should have been one.
std::optional<EntryWarning> record_line(ChannelData& data, std::string_view line,
                                        const MessageView& v) {
    if (v.category == Category::ChannelField) {
        data.fields.emplace_back(std::string(v.name), std::string(v.value));
        return std::nullopt;
    }
    if (v.category == Category::Variable) {
        // "variable_foo: [first line" opens a value that runs over further lines.
        if (!line.empty() && line.back() != ']' && line.find(": [") != std::string_view::npos) {
            data.open_variable.emplace(variable_name(v), std::string(v.value));
            data.cut = false;
        } else {
            data.variables.emplace_back(variable_name(v), std::string(v.value));
        }
        return std::nullopt;
    }
    // Fields without a hyphen in their name, such as "Direction: [inbound]".
    const std::size_t colon = find_colon_blank(line);
    if (colon == std::string_view::npos || colon == 0 ||
        line.substr(0, colon).find(' ') != std::string_view::npos) {
        return EntryWarning::channel_data_fragment(line);
    }
    data.fields.emplace_back(std::string(line.substr(0, colon)),
                             std::string(strip_brackets(line.substr(colon + 2))));
    return std::nullopt;
}

std::optional<EntryWarning> feed_channel_data(ChannelData& data, std::string_view line) {
    if (!data.open_variable) return record_line(data, line, classify_view(line));
    if (data.cut) {
        // After a cut the rest of the value may be lost: a field or variable line ends it.
        const MessageView v = classify_view(line);
        if (v.category == Category::ChannelField || v.category == Category::Variable) {
            close_variable(data);
            return record_line(data, line, v);
        }
    }
    continue_variable(data, line);
    return std::nullopt;
}

void feed_idle(BlockCollector& collector, std::string_view line, bool uuid_prefixed) {
    // FreeSWITCH prefixes each line of a multi-line record with the channel UUID, so an SDP body
    // whose marker was not recognised still shows by its first line.
    if (uuid_prefixed && trim_white_space(line) == "v=0") {
        collector.state = Sdp{SdpDirection::Unknown, {std::string(line)}};
        return;
    }
    const MessageView v = classify_view(line);
    if (v.category == Category::SdpMarker) collector.state = Sdp{v.direction, {}};
}

}  // namespace

std::optional<MediaKind> BlockCollector::codec_media() const {
    if (const auto* codec = std::get_if<CodecNegotiation>(&state)) return codec->media;
    return std::nullopt;
}

std::optional<EntryWarning> begin_block(BlockCollector& collector, const MessageKind& kind,
                                        std::string_view message) {
    switch (kind.category()) {
        case Category::ChannelData:
            collector.state.emplace<ChannelData>();
            return std::nullopt;
        case Category::SdpMarker:
            collector.state.emplace<Sdp>().direction = kind.get<SdpMarkerPayload>()->direction;
            return std::nullopt;
        case Category::CodecNegotiation:
            collector.state.emplace<CodecNegotiation>().media =
                kind.get<CodecNegotiationPayload>()->media;
            return feed_codec_line(collector, message);
        default:
            if (collector.state.index() != 0) collector.state.emplace<Idle>();
            return std::nullopt;
    }
}

BlockStart begin_block(const MessageKind& kind, std::string_view message) {
    BlockStart start;
    start.warning = begin_block(start.collector, kind, message);
    return start;
}

std::optional<EntryWarning> feed_codec_line(BlockCollector& collector, std::string_view message) {
    auto* codec = std::get_if<CodecNegotiation>(&collector.state);
    if (codec == nullptr) return std::nullopt;
    CodecLine parsed = parse_codec_line(message, codec->media);
    if (auto* c = std::get_if<CodecComparison>(&parsed)) {
        codec->comparisons.push_back(std::move(*c));
    } else if (auto* m = std::get_if<CodecMatch>(&parsed)) {
        codec->matches.push_back(std::move(m->codec));
    } else if (auto* n = std::get_if<CodecNearMatch>(&parsed)) {
        codec->near_matches.push_back(std::move(n->codec));
    } else if (auto* u = std::get_if<CodecUnrecognized>(&parsed)) {
        std::optional<std::string> reason;
        if (u->error) reason = describe(*u->error);
        return EntryWarning::unrecognized_codec_line(message, std::move(reason));
    }
    return std::nullopt;
}

std::optional<EntryWarning> feed_line(BlockCollector& collector, std::string_view line,
                                      bool uuid_prefixed) {
    switch (collector.state.index()) {
        case 0:
            feed_idle(collector, line, uuid_prefixed);
            return std::nullopt;
        case 1:
            return feed_channel_data(std::get<ChannelData>(collector.state), line);
        case 2:
            std::get<Sdp>(collector.state).lines.emplace_back(line);
            return std::nullopt;
        default:
            return EntryWarning::unexpected_codec_continuation(line);
    }
}

std::optional<EntryWarning> note_cut(BlockCollector& collector) {
    auto* data = std::get_if<ChannelData>(&collector.state);
    if (data == nullptr || !data->open_variable || data->cut) return std::nullopt;
    data->cut = true;
    return EntryWarning::variable_cut(data->open_variable->first);
}

FinishedBlock finish_block(BlockCollector& collector) {
    FinishedBlock done;
    if (auto* data = std::get_if<ChannelData>(&collector.state)) {
        if (data->open_variable) {
            if (!data->cut) {
                done.warnings.push_back(
                    EntryWarning::unclosed_variable(data->open_variable->first));
            }
            close_variable(*data);
        }
        done.block = ChannelDataBlock{std::move(data->fields), std::move(data->variables)};
    } else if (auto* sdp = std::get_if<Sdp>(&collector.state)) {
        done.block = SdpBlock{sdp->direction, std::move(sdp->lines)};
    } else if (auto* codec = std::get_if<CodecNegotiation>(&collector.state)) {
        done.block =
            CodecNegotiationBlock{codec->media, std::move(codec->comparisons),
                                  std::move(codec->matches), std::move(codec->near_matches)};
    }
    collector.state = Idle{};
    return done;
}

}  // namespace tessly::core
