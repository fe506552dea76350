/*
 * Turns SDP text into a summary per media line and renders that summary for printing.
 * summarize_sdp trims the text and parses it with parse_session_description. It then resolves each
 * media line's direction and packet times, falling back to the session-level values. An image line
 * gets a single T.38 entry; an RTP-profile line has its format list handed to read_rtp_formats.
 * That function indexes the section's a=rtpmap and a=fmtp lines once, in FormatAttributes, then
 * names each payload type from them or from the static table and sorts it into codecs, events or
 * unnamed numbers. sdp_codec_names and sdp_summary_lines only read a finished SdpSummary.
 */
#include "core/sdp/sdp_summary.h"

#include <array>

#include "core/domain/codec_table.h"
#include "core/sdp/session_description.h"
#include "core/sdp/static_payload.h"
#include "core/text/ascii.h"
#include "core/text/unsigned_number.h"

namespace tessly::core {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The SDP profiles whose formats are RTP payload type numbers.
bool is_rtp_profile(std::string_view protocol) {
    // The match ignores case, so "rtp/avp" counts. A media line with any other protocol gets no
    // codecs, events or unnamed types.
    static constexpr std::array<std::string_view, 7> kProfiles = {
        "RTP",       "RTP/AVP",          "RTP/AVPF",          "RTP/SAVP",
        "RTP/SAVPF", "UDP/TLS/RTP/SAVP", "UDP/TLS/RTP/SAVPF",
    };
    for (std::string_view p : kProfiles) {
        if (ascii_iequals(p, protocol)) return true;
    }
    return false;
}

std::optional<MediaDirection> direction_attribute(const std::vector<SdpAttribute>& attributes) {
    // Every direction attribute is visited, and a later one overwrites an earlier one:
    // "a=sendonly" then "a=recvonly" gives RecvOnly. With none, the result is nullopt, which
    // callers replace with the session direction or SendRecv.
    std::optional<MediaDirection> found;
    for (const SdpAttribute& a : attributes) {
        if (a.name == "sendrecv")
            found = MediaDirection::SendRecv;
        else if (a.name == "sendonly")
            found = MediaDirection::SendOnly;
        else if (a.name == "recvonly")
            found = MediaDirection::RecvOnly;
        else if (a.name == "inactive")
            found = MediaDirection::Inactive;
    }
    return found;
}

std::optional<std::uint32_t> number_attribute(const std::vector<SdpAttribute>& attributes,
                                              std::string_view name) {
    // find_sdp_attribute returns the last attribute of this name, so a repeated a=ptime uses its
    // final value. A value that parse_unsigned refuses yields nothing, the same as an absent
    // attribute.
    auto value = find_sdp_attribute(attributes, name);
    if (!value) return std::nullopt;
    return parse_unsigned<std::uint32_t>(trim_ascii(*value));
}

struct RtpMap {
    std::string_view name;
    std::uint32_t clock_rate = 0;
    std::optional<std::uint8_t> channels;
};

// "<pt> <name>/<rate>[/<channels>]"
std::optional<std::pair<std::uint8_t, RtpMap>> parse_rtpmap(std::string_view value) {
    // Example "96 opus/48000/2": payload type 96 and name "opus". The rest, "48000/2", is split at
    // its slash into 2 channels and a clock rate of 48000. A value with no blank, no slash or an
    // empty name before the slash is refused.
    std::size_t blank = value.find(' ');
    if (blank == npos) return std::nullopt;
    auto pt = parse_unsigned<std::uint8_t>(value.substr(0, blank));
    std::string_view encoding = trim_ascii(value.substr(blank + 1));
    std::size_t slash = encoding.find('/');
    if (!pt || slash == npos || slash == 0) return std::nullopt;
    RtpMap map;
    map.name = encoding.substr(0, slash);
    std::string_view rate = encoding.substr(slash + 1);
    std::size_t slash2 = rate.find('/');
    if (slash2 != npos) {
        // A channel part that parse_unsigned refuses makes the whole rtpmap malformed, rather than
        // leaving the channel count empty.
        map.channels = parse_unsigned<std::uint8_t>(rate.substr(slash2 + 1));
        if (!map.channels) return std::nullopt;
        rate = rate.substr(0, slash2);
    }
    auto clock = parse_unsigned<std::uint32_t>(rate);
    if (!clock) return std::nullopt;
    map.clock_rate = *clock;
    return std::pair{*pt, map};
}

// "<pt> <parameters>"; parameters may be absent.
std::optional<std::pair<std::uint8_t, std::string_view>> parse_fmtp(std::string_view value) {
    std::size_t blank = value.find(' ');
    // With no blank, substr(0, npos) is the whole value, so "101" alone gives payload type 101
    // with empty parameters.
    auto pt = parse_unsigned<std::uint8_t>(value.substr(0, blank));
    if (!pt) return std::nullopt;
    // Trimming drops the blanks after the payload type: "101 0-16" gives "0-16".
    std::string_view params = blank == npos ? std::string_view{} : trim_ascii(value.substr(blank));
    return std::pair{*pt, params};
}

// The value of one "key=value" parameter of an fmtp text ("a=1; b=2").
std::optional<std::string_view> fmtp_parameter(std::string_view fmtp, std::string_view key) {
    // Items are split at each ';' and trimmed, and an item without '=' is skipped. Keys compare
    // without regard to case and the first match wins: in "mode=20; Bitrate=15200", the key
    // "bitrate" gives "15200".
    while (!fmtp.empty()) {
        std::size_t semi = fmtp.find(';');
        std::string_view item = trim_ascii(fmtp.substr(0, semi));
        fmtp = semi == npos ? std::string_view{} : fmtp.substr(semi + 1);
        std::size_t eq = item.find('=');
        if (eq != npos && ascii_iequals(trim_ascii(item.substr(0, eq)), key)) {
            return trim_ascii(item.substr(eq + 1));
        }
    }
    return std::nullopt;
}

// Indexes the a=rtpmap and a=fmtp attributes of one media section by payload
// type (the first of each wins), so that a long format list costs one lookup
// per format.
class FormatAttributes {
  public:
    bool index(const SdpMediaSection& m, std::string* error) {
        rtpmaps_.reserve(m.attributes.size());
        for (const SdpAttribute& a : m.attributes) {
            std::string_view value = a.value.value_or(std::string_view{});
            // Attribute names compare exactly, so "RTPMAP" is neither indexed nor checked.
            if (a.name == "rtpmap") {
                auto parsed = parse_rtpmap(trim_ascii(value));
                // One malformed rtpmap or fmtp fails the whole media line, and through
                // summarize_sdp the whole SDP. The message records only the value's length.
                if (!parsed) return fail(error, "malformed a=rtpmap (", value);
                // Slot 0 means the payload type is not yet seen. A second rtpmap for the same type
                // must still parse, but it is ignored.
                if (rtpmap_slot_[parsed->first] == 0) {
                    rtpmaps_.push_back(parsed->second);
                    // The slot stores the vector's size after the push, that is index plus one.
                    // There are at most 256 entries, one per payload type, so the count fits a
                    // uint16_t.
                    rtpmap_slot_[parsed->first] = static_cast<std::uint16_t>(rtpmaps_.size());
                }
            } else if (a.name == "fmtp") {
                auto parsed = parse_fmtp(trim_ascii(value));
                if (!parsed) return fail(error, "malformed a=fmtp (", value);
                // An fmtp with no parameters is not stored and does not claim the slot, so a later
                // non-empty fmtp for the same payload type can still be recorded.
                if (fmtp_slot_[parsed->first] == 0 && !parsed->second.empty()) {
                    fmtps_.push_back(parsed->second);
                    fmtp_slot_[parsed->first] = static_cast<std::uint16_t>(fmtps_.size());
                }
            }
        }
        return true;
    }

    const RtpMap* rtpmap(std::uint8_t pt) const {
        // Slot 0 gives nullptr. Otherwise the slot minus one is the index into rtpmaps_.
        return rtpmap_slot_[pt] ? &rtpmaps_[rtpmap_slot_[pt] - 1] : nullptr;
    }
    std::optional<std::string_view> fmtp(std::uint8_t pt) const {
        if (fmtp_slot_[pt] == 0) return std::nullopt;
        return fmtps_[fmtp_slot_[pt] - 1];
    }

  private:
    static bool fail(std::string* error, std::string_view what, std::string_view value) {
        if (error) *error = std::string(what) + std::to_string(value.size()) + " bytes)";
        return false;
    }

    std::array<std::uint16_t, 256> rtpmap_slot_{};  // index + 1 into rtpmaps_, 0: none
    // Uses the same index-plus-one encoding, here into fmtps_.
    std::array<std::uint16_t, 256> fmtp_slot_{};
    std::vector<RtpMap> rtpmaps_;
    std::vector<std::string_view> fmtps_;
};

// Resolved per media line: the section's own a=ptime and a=maxptime where present, else the
// session's.
struct PacketTimes {
    std::optional<std::uint32_t> ptime;
    std::optional<std::uint32_t> maxptime;
};

// ptime is taken from the codec table default, then the resolved a=ptime, then the iLBC mode in
// the fmtp; each later source overrides the earlier. bitrate goes table, then fmtp "bitrate=",
// then iLBC mode. So iLBC with a=ptime:20 and "mode=30" ends with whatever ilbc_mode gives for 30.
SdpCodec make_codec(std::uint8_t pt, std::string_view name, std::uint32_t clock_rate,
                    std::optional<std::uint8_t> channels, bool from_rtpmap,
                    std::optional<std::string_view> fmtp, const PacketTimes& times,
                    MediaDirection direction) {
    SdpCodec c;
    const CodecInfo* info = find_codec(name);
    // A known codec takes the table's spelling; an unknown one keeps the name as written.
    c.name = info ? info->name : name;
    c.payload_type = pt;
    c.clock_rate = clock_rate;
    c.channels = channels;
    c.from_rtpmap = from_rtpmap;
    c.direction = direction;
    if (info) {
        c.ptime = info->ptime_ms;
        c.bitrate = info->bitrate;
    }
    if (times.ptime) c.ptime = times.ptime;
    if (times.maxptime) c.maxptime = times.maxptime;
    if (fmtp) {
        c.fmtp = std::string(*fmtp);
        if (auto bitrate = fmtp_parameter(*fmtp, "bitrate")) {
            if (auto v = parse_unsigned<std::uint32_t>(*bitrate)) c.bitrate = *v;
        }
        // Compared exactly against the name chosen above, so this branch depends on the spelling
        // that name ends up with.
        if (c.name == "iLBC") {
            auto mode = fmtp_parameter(*fmtp, "mode");
            auto v = mode ? parse_unsigned<std::uint32_t>(*mode) : std::nullopt;
            // If the mode is missing, is not a number, or ilbc_mode gives nothing, ptime and
            // bitrate keep the values from the earlier steps.
            if (auto ilbc = v ? ilbc_mode(*v) : std::nullopt) {
                c.ptime = ilbc->ptime_ms;
                c.bitrate = ilbc->bitrate;
            }
        }
    }
    return c;
}

// The formats of an RTP media line into codecs, events and unnamed types.
bool read_rtp_formats(const SdpMediaSection& section, const PacketTimes& times, SdpMedia& media,
                      std::string* error) {
    FormatAttributes attributes;
    // Indexing comes first, so a malformed attribute fails the media line even when its payload
    // type is not in the format list.
    if (!attributes.index(section, error)) return false;
    media.codecs.reserve(8);
    std::string_view rest = section.formats;
    while (!rest.empty()) {
        // Tokens are split on blanks and tabs: "0 8\t 101" gives 0, 8 and 101. A payload type
        // listed twice is processed twice.
        std::size_t b = rest.find_first_not_of(" \t");
        if (b == npos) break;
        rest.remove_prefix(b);
        std::size_t e = rest.find_first_of(" \t");
        std::string_view token = rest.substr(0, e);
        rest.remove_prefix(e == npos ? rest.size() : e);
        // A token that parse_unsigned refuses as a uint8_t fails the whole summary.
        auto pt = parse_unsigned<std::uint8_t>(token);
        if (!pt) {
            if (error) {
                *error = "non-numeric payload type in m= format list (" +
                         std::to_string(token.size()) + " bytes)";
            }
            return false;
        }
        std::string_view name;
        std::uint32_t rate = 0;
        std::optional<std::uint8_t> channels;
        bool from_rtpmap = false;
        // An rtpmap takes precedence over the static table, so "a=rtpmap:0 foo/8000" renames type
        // 0. Only a type named by neither, such as 96 without an rtpmap, goes to unnamed, and its
        // fmtp is then unused.
        if (const RtpMap* map = attributes.rtpmap(*pt)) {
            name = map->name;
            rate = map->clock_rate;
            channels = map->channels;
            from_rtpmap = true;
        } else if (auto fixed = static_payload(*pt)) {
            name = fixed->name;
            rate = fixed->clock_rate;
            channels = fixed->channels;
        } else {
            media.unnamed.push_back(*pt);
            continue;
        }
        std::optional<std::string_view> fmtp = attributes.fmtp(*pt);
        // Names are checked without regard to case. This catches static type 13, which the table
        // calls CN, so events never reach codecs or sdp_codec_names.
        if (ascii_iequals(name, "telephone-event") || ascii_iequals(name, "CN")) {
            SdpEvent ev;
            ev.kind = ascii_iequals(name, "CN") ? SdpEventKind::ComfortNoise
                                                : SdpEventKind::TelephoneEvent;
            ev.payload_type = *pt;
            ev.rate = rate;
            ev.from_rtpmap = from_rtpmap;
            if (fmtp) ev.fmtp = std::string(*fmtp);
            media.events.push_back(std::move(ev));
        } else {
            media.codecs.push_back(
                make_codec(*pt, name, rate, channels, from_rtpmap, fmtp, times, media.direction));
        }
    }
    return true;
}

bool is_image(std::string_view media) {
    return ascii_iequals(media, "image");
}

}  // namespace

std::string_view media_direction_name(MediaDirection direction) {
    switch (direction) {
        case MediaDirection::SendRecv:
            return "sendrecv";
        case MediaDirection::SendOnly:
            return "sendonly";
        case MediaDirection::RecvOnly:
            return "recvonly";
        case MediaDirection::Inactive:
            return "inactive";
    }
    // Reached only for a value outside the four enumerators.
    return "sendrecv";
}

std::optional<SdpSummary> summarize_sdp(std::string_view text, std::string* error) {
    // Trimming first makes whitespace-only input report "empty SDP" instead of reaching the
    // parser.
    text = trim_ascii(text);
    if (text.empty()) {
        if (error) *error = "empty SDP";
        return std::nullopt;
    }
    SdpParseResult parsed = parse_session_description(text);
    if (!parsed.description) {
        if (error) {
            *error = "failed to parse SDP: SDP parse failure: line " +
                     std::to_string(parsed.error.line) + ": " + parsed.error.message;
        }
        return std::nullopt;
    }
    const SessionDescription& sdp = *parsed.description;
    // With no session-level direction attribute, SendRecv applies.
    MediaDirection session_direction =
        direction_attribute(sdp.attributes).value_or(MediaDirection::SendRecv);
    // Session-level ptime and maxptime stand for media lines without their own.
    PacketTimes session_times{number_attribute(sdp.attributes, "ptime"),
                              number_attribute(sdp.attributes, "maxptime")};

    SdpSummary summary;
    summary.media.reserve(sdp.media.size());
    for (const SdpMediaSection& section : sdp.media) {
        SdpMedia media;
        media.media = section.media;
        media.port = section.port;
        media.protocol = section.protocol;
        media.format_list = section.formats;
        media.direction = direction_attribute(section.attributes).value_or(session_direction);
        // Session times are copied and then overridden one by one. A media a=ptime:30 under a
        // session-level a=maxptime:60 gives ptime 30 and maxptime 60.
        PacketTimes times = session_times;
        if (auto p = number_attribute(section.attributes, "ptime")) times.ptime = p;
        if (auto p = number_attribute(section.attributes, "maxptime")) times.maxptime = p;
        // An image line gets one T.38 entry whatever its protocol and format list say, and its
        // formats are not read. The entry's payload type and clock rate stay 0.
        if (is_image(media.media)) {
            SdpCodec t38;
            t38.name = "T.38";
            t38.t38 = true;
            t38.direction = media.direction;
            media.codecs.push_back(std::move(t38));
        } else if (is_rtp_profile(media.protocol)) {
            // A failure in any one media line drops the whole summary; read_rtp_formats has
            // already filled in error.
            if (!read_rtp_formats(section, times, media, error)) return std::nullopt;
        }
        // Lines with no readable formats are still appended, so summary.media keeps one entry per
        // m= line.
        summary.media.push_back(std::move(media));
    }
    return summary;
}

std::optional<SdpSummary> parse_sdp_lines(std::span<const std::string> lines) {
    std::size_t size = 0;
    // Counts one byte per line for a separator, one more than the join uses.
    for (const std::string& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text.push_back('\n');
        text.append(lines[i]);
    }
    // Called without an error string, so the reason for a failure is lost.
    return summarize_sdp(text);
}

std::optional<SdpSummary> parse_sdp_block(const SdpBlock& block) {
    return parse_sdp_lines(block.lines);
}

// The views point into the summary's strings and are valid only while it lives unmodified.
std::vector<std::string_view> sdp_codec_names(const SdpSummary& summary) {
    std::vector<std::string_view> names;
    for (const SdpMedia& m : summary.media) {
        for (const SdpCodec& c : m.codecs) {
            if (!c.t38) names.push_back(c.name);
        }
    }
    return names;
}

namespace {

// Lines with port 0, and media other than audio, video or image (ignoring case), are left out of
// the formats line.
bool is_summarised(const SdpMedia& m) {
    return m.port != 0 && (ascii_iequals(m.media, "audio") || ascii_iequals(m.media, "video") ||
                           is_image(m.media));
}

void add_item(std::string& line, std::string_view item) {
    if (!line.empty()) line += ", ";
    line += item;
}

}  // namespace

// Items are grouped by kind across all summarised media lines: all codecs, then all events, then
// unnamed types. Example: "PCMU/8000, opus/48000/2, 101 telephone-event/8000 0-16, pt96?".
std::vector<std::string> sdp_summary_lines(const SdpSummary& summary) {
    std::string formats;
    for (const SdpMedia& m : summary.media) {
        if (!is_summarised(m)) continue;
        for (const SdpCodec& c : m.codecs) {
            if (c.t38) {
                add_item(formats, "T.38");
                continue;
            }
            std::string item = c.name + "/" + std::to_string(c.clock_rate);
            // The channel count is shown only when above 1, so mono and unknown look the same.
            if (c.channels && *c.channels > 1) item += "/" + std::to_string(*c.channels);
            add_item(formats, item);
        }
    }
    for (const SdpMedia& m : summary.media) {
        if (!is_summarised(m)) continue;
        for (const SdpEvent& e : m.events) {
            std::string item = std::to_string(e.payload_type);
            item += e.kind == SdpEventKind::TelephoneEvent ? " telephone-event/" : " CN/";
            item += std::to_string(e.rate);
            if (e.fmtp) item += " " + *e.fmtp;
            add_item(formats, item);
        }
    }
    for (const SdpMedia& m : summary.media) {
        if (!is_summarised(m)) continue;
        for (std::uint8_t pt : m.unnamed) add_item(formats, "pt" + std::to_string(pt) + "?");
    }

    std::string notes;
    for (const SdpMedia& m : summary.media) {
        // Notes consider every media line, including kinds that the formats line leaves out.
        if (m.port == 0) {
            add_item(notes, "held m=" + m.media + " port 0");
        } else if (m.codecs.empty() && m.unnamed.empty()) {
            add_item(notes, "skipped m=" + m.media + "/" + m.protocol);
        }
    }

    std::vector<std::string> lines;
    // Empty strings are not added, so the result has 0, 1 or 2 entries. With notes alone, the only
    // entry is the notes.
    if (!formats.empty()) lines.push_back(std::move(formats));
    if (!notes.empty()) lines.push_back(std::move(notes));
    return lines;
}

}  // namespace tessly::core
