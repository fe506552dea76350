/*
 * Turns one parsed log entry into a single-line JSON object through JsonWriter, appending to the
 * caller's string. render_json_entry writes the fixed members first, then the attached lines, the
 * structured block, the warnings and the session view, each only when present. write_block,
 * write_sdp_media and write_session build the nested objects, and write_codec is shared by the
 * block, media and session parts. Each helper opens and closes its own object or array, so the
 * writer's nesting stays balanced as long as each call runs to its end. Repeated CHANNEL_DATA
 * names are collapsed so no object carries a key twice.
 */
#include "app/output/json_entry.h"

#include <variant>

#include "app/output/json_writer.h"
#include "core/domain/call_direction.h"
#include "core/domain/call_state.h"
#include "core/domain/channel_state.h"
#include "core/domain/hangup_cause.h"
#include "core/message/category.h"
#include "core/sdp/sdp_summary.h"

namespace tessly::app {
namespace {

using core::NameValue;

// CHANNEL_DATA names as an object. A name logged twice keeps its last value, as the session
// tracker does.
void write_pairs(JsonWriter& json, std::string_view name, const std::vector<NameValue>& pairs) {
    json.key(name).begin_object();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // A pair is written only when no later pair has its name, so the last value wins and its
        // position sets the order: [a=1, b=2, a=3] gives {"b":2,"a":3}. The scan is quadratic in
        // the number of pairs.
        bool later = false;
        for (std::size_t j = i + 1; j < pairs.size() && !later; ++j)
            later = pairs[j].first == pairs[i].first;
        if (!later) json.member(pairs[i].first, pairs[i].second);
    }
    json.end_object();
}

// One media section as an object: its scalar members, then three arrays for codecs, events and
// unnamed payload types.
void write_sdp_media(JsonWriter& json, const core::SdpMedia& m) {
    json.begin_object()
        .member("media", m.media)
        .member("port", std::uint64_t{m.port})
        .member("protocol", m.protocol)
        .member("direction", core::media_direction_name(m.direction));
    json.key("codecs").begin_array();
    for (const auto& c : m.codecs) {
        json.begin_object()
            .member("name", c.name)
            .member("payload_type", std::uint64_t{c.payload_type})
            .member("clock_rate", std::uint64_t{c.clock_rate})
            .member_if("channels", c.channels)
            .member_if("ptime", c.ptime)
            .member_if("maxptime", c.maxptime)
            .member_if("bitrate", c.bitrate)
            .member_if("fmtp", c.fmtp)
            .end_object();
    }
    json.end_array();
    json.key("events").begin_array();
    for (const auto& e : m.events) {
        json.begin_object()
            .member("name", e.kind == core::SdpEventKind::TelephoneEvent ? "telephone-event" : "CN")
            .member("payload_type", std::uint64_t{e.payload_type})
            .member("clock_rate", std::uint64_t{e.rate})
            .member_if("fmtp", e.fmtp)
            .end_object();
    }
    json.end_array();
    json.key("unnamed").begin_array();
    // Payload types that have no codec name go out as bare numbers, not objects.
    for (const auto pt : m.unnamed) json.number(std::uint64_t{pt});
    json.end_array();
    json.end_object();
}

void write_block(JsonWriter& json, const core::AttachedBlock& block) {
    // The kind member tells the shapes apart; a block that none of the branches matches leaves the
    // object with no members.
    json.key("block").begin_object();
    if (const auto* cd = std::get_if<core::ChannelDataBlock>(&block)) {
        json.member("kind", "channel-data");
        write_pairs(json, "fields", cd->fields);
        write_pairs(json, "variables", cd->variables);
    } else if (const auto* sdp = std::get_if<core::SdpBlock>(&block)) {
        json.member("kind", "sdp").member("direction", core::sdp_direction_name(sdp->direction));
        // The line count is written even when the media summary below is absent.
        json.member("lines", std::uint64_t{sdp->lines.size()});
        // Absent when the body is not SDP that parses (cut, or not SDP at all).
        if (const auto summary = core::parse_sdp_block(*sdp)) {
            json.key("media").begin_array();
            for (const auto& m : summary->media) write_sdp_media(json, m);
            json.end_array();
        }
    } else if (const auto* codec = std::get_if<core::CodecNegotiationBlock>(&block)) {
        json.member("kind", "codec-negotiation")
            .member("media", core::media_kind_name(codec->media));
        // The far end's codecs in order of first appearance, as the session tracker keeps them.
        json.key("offered").begin_array();
        // A codec is written only if no earlier comparison offered an equal one: offers PCMU,
        // PCMA, PCMU, G722 give [PCMU, PCMA, G722].
        for (std::size_t i = 0; i < codec->comparisons.size(); ++i) {
            const core::CodecDesc& offered = codec->comparisons[i].first;
            bool seen = false;
            for (std::size_t j = 0; j < i && !seen; ++j)
                seen = codec->comparisons[j].first == offered;
            if (!seen) write_codec(json, offered);
        }
        json.end_array();
        json.key("chosen");
        // The last match is reported as chosen; with no match the member is null rather than left
        // out.
        if (codec->matches.empty())
            json.null();
        else
            write_codec(json, codec->matches.back());
        json.key("near_matches").begin_array();
        for (const auto& c : codec->near_matches) write_codec(json, c);
        json.end_array();
        // The count covers every comparison, duplicates included, so it can exceed the length of
        // offered.
        json.member("comparisons", std::uint64_t{codec->comparisons.size()});
    }
    json.end_object();
}

void write_media(JsonWriter& json, std::string_view name, const core::SessionMedia& media) {
    // offered is always written as an array, empty when nothing was offered.
    json.key(name).begin_object().key("offered").begin_array();
    for (const auto& c : media.offered) write_codec(json, c);
    json.end_array().key("chosen");
    // chosen is null when the session has no chosen codec for this media.
    if (media.chosen)
        write_codec(json, *media.chosen);
    else
        json.null();
    json.end_object();
}

// The enum members below go out as their names and are left out when unknown.
void write_session(JsonWriter& json, const core::SessionView& v) {
    json.key("session").begin_object();
    json.member_if("channel_name", v.channel_name)
        .member_if("context", v.context)
        .member_if("first_context", v.first_context)
        .member_if("first_destination", v.first_destination)
        .member_if("caller", v.caller)
        .member_if("destination", v.destination)
        .member_if("caller_id_number", v.caller_id_number)
        .member_if("caller_id_name", v.caller_id_name)
        .member_if("destination_number", v.destination_number)
        .member_if("answered_at", v.answered_at)
        .member_if("other_leg", v.other_leg)
        .member_if("bridge_target", v.bridge_target);
    if (v.direction) json.member("direction", core::call_direction_name(*v.direction));
    if (v.channel_state) json.member("channel_state", core::channel_state_name(*v.channel_state));
    if (v.call_state) json.member("call_state", core::call_state_name(*v.call_state));
    if (v.hangup_cause) json.member("hangup_cause", core::hangup_cause_name(*v.hangup_cause));
    if (v.conference) {
        const auto& c = *v.conference;
        json.key("conference")
            .begin_object()
            .member("name", c.name)
            .member("id", c.id)
            .member_if("profile", c.profile)
            .member_if("conference_uuid", c.conference_uuid)
            .member_if("member_id", c.member_id)
            .end_object();
    }
    if (v.audio) write_media(json, "audio", *v.audio);
    if (v.video) write_media(json, "video", *v.video);
    // key returns the writer, so write_codec opens its object right after the member name.
    if (v.read_codec) write_codec(json.key("read_codec"), *v.read_codec);
    if (v.current_codec) write_codec(json.key("current_codec"), *v.current_codec);
    json.end_object();
}

}  // namespace

// Opens its own object, so inside an object the caller writes the key first, as write_session
// does; inside an array it is called bare.
void write_codec(JsonWriter& json, const core::CodecDesc& c) {
    json.begin_object()
        .member("name", c.name)
        .member("payload_type", std::uint64_t{c.payload_type})
        .member_if("clock_rate", c.clock_rate)
        .member_if("ptime", c.ptime)
        .member_if("bitrate", c.bitrate)
        .member_if("channels", c.channels)
        .end_object();
}

void render_json_entry(std::string& out, const core::LogEntry& e, const JsonEntryOptions& o) {
    JsonWriter json(out);
    // v is always the first member of the object.
    json.begin_object().member("v", kJsonVersion);
    json.key("file");
    // An input without a display name gets null rather than an empty string.
    if (o.file.empty())
        json.null();
    else
        json.string(o.file);
    json.member("line", e.line_number - o.first_line + 1);
    json.key("timestamp");
    // An entry without a timestamp gets null, not the empty string.
    if (e.timestamp.empty())
        json.null();
    else
        json.string(e.timestamp);
    json.key("level");
    if (e.level)
        json.string(core::level_name(*e.level));
    else
        json.null();
    json.member_or_null("uuid", e.uuid)
        .member("category", core::category_name(e.classification.category()))
        .member("message", e.message);
    // The kept attached lines are written as they are, one string each.
    if (!e.attached.empty()) {
        json.key("attached").begin_array();
        for (std::string_view line : e.attached) json.string(line);
        json.end_array();
    }
    // The count of lines the entry did not keep appears only when some were dropped; without the
    // member, none were.
    if (e.attached.more() > 0) json.member("more_attached_lines", e.attached.more());
    if (e.block) write_block(json, *e.block);
    if (!e.warnings.empty()) {
        json.key("warnings").begin_array();
        for (const auto& w : e.warnings) json.string(core::display(w));
        json.end_array();
    }
    // The session object is written only for a non-null pointer.
    if (o.session) write_session(json, *o.session);
    // context is only ever written as true; an entry shown as a match has no such member.
    if (o.context) json.member("context", true);
    json.end_object();
    // The line feed ends the object, so the output holds exactly one object per line.
    out += '\n';
}

}  // namespace tessly::app
