/*
 * Splits SDP text into lines and checks that each is a lowercase letter, '=' and a value. Lines
 * before the first m= are filed at the session level; later lines go to the most recent media
 * section. Every stored text is a view into the input, so the input must outlive the result.
 * find_sdp_attribute then looks up attributes by exact name in either level.
 */
#include "core/sdp/session_description.h"

#include "core/text/ascii.h"
#include "core/text/unsigned_number.h"

namespace tessly::core {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The next blank-separated word of s, advancing s past it.
std::string_view next_word(std::string_view& s) {
    // Skips leading blanks and tabs, then takes the word up to the next one. All blanks gives an
    // empty word. s is advanced past the word but not past the blanks after it.
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    std::size_t e = b;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
    std::string_view word = s.substr(b, e - b);
    s.remove_prefix(e);
    return word;
}

SdpAttribute parse_attribute(std::string_view value) {
    std::size_t colon = value.find(':');
    // Splits at the first colon only: "rtpmap:96 opus/48000/2" gives "rtpmap" and "96
    // opus/48000/2", and a value may itself contain colons. "sendrecv" gives no value.
    if (colon == npos) return {value, std::nullopt};
    return {value.substr(0, colon), value.substr(colon + 1)};
}

std::optional<std::string> parse_media_line(std::string_view value, SdpMediaSection& m) {
    std::string_view rest = value;
    m.media = next_word(rest);
    std::string_view port = next_word(rest);
    m.protocol = next_word(rest);
    // The formats keep everything after the protocol, interior blanks included. "audio 49170/2
    // RTP/AVP 0 8" gives port 49170, count 2 and formats "0 8".
    std::size_t b = 0;
    while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) ++b;
    m.formats = rest.substr(b);
    if (m.media.empty() || port.empty() || m.protocol.empty() || m.formats.empty()) {
        return "m= line needs media, port, protocol and formats";
    }
    std::size_t slash = port.find('/');
    auto number = parse_unsigned<std::uint16_t>(port.substr(0, slash));
    if (!number) return "m= port is not a number up to 65535";
    // Port 0 is accepted here.
    m.port = *number;
    if (slash != npos) {
        m.port_count = parse_unsigned<std::uint16_t>(port.substr(slash + 1));
        if (!m.port_count) return "m= port count is not a number up to 65535";
    }
    return std::nullopt;
}

}  // namespace

SdpParseResult parse_session_description(std::string_view text) {
    SdpParseResult result;
    SessionDescription sdp;
    sdp.attributes.reserve(4);
    std::size_t line_no = 0;
    std::size_t pos = 0;
    // Using <= reads a final line without LF. Text ending in LF makes one extra pass over an empty
    // line, which is skipped.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == npos) eol = text.size();
        // Right-trimming removes the CR of CRLF endings and any trailing blanks.
        std::string_view line = trim_ascii_right(text.substr(pos, eol - pos));
        pos = eol + 1;
        ++line_no;
        if (line.empty()) continue;
        // Only a lowercase letter before '=' is accepted as a type.
        if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z') {
            result.error = {line_no, "expected <type>=<value>"};
            return result;
        }
        char type = line[0];
        std::string_view value = line.substr(2);
        // Taken before the switch, so an m= line's own attributes are filed in the section it
        // opens.
        SdpMediaSection* media = sdp.media.empty() ? nullptr : &sdp.media.back();
        switch (type) {
            case 'v':
                // The version must be exactly "0"; "00" or "1" is refused.
                if (value != "0") {
                    result.error = {line_no, "unsupported version"};
                    return result;
                }
                break;
            case 'm': {
                SdpMediaSection m;
                m.attributes.reserve(16);  // a typical FreeSWITCH offer has about ten
                if (auto error = parse_media_line(value, m)) {
                    result.error = {line_no, std::move(*error)};
                    return result;
                }
                sdp.media.push_back(std::move(m));
                break;
            }
            case 'a':
                (media ? media->attributes : sdp.attributes).push_back(parse_attribute(value));
                break;
            case 'c':
                if (media) {
                    media->connections.push_back(value);
                } else {
                    // A later session c= replaces an earlier one, and i= does the same at either
                    // level.
                    sdp.connection = value;
                }
                break;
            case 'b':
                (media ? media->bandwidths : sdp.bandwidths).push_back(value);
                break;
            case 'i':
                (media ? media->information : sdp.information) = value;
                break;
            case 'k':
                // k= at session level is dropped, and o=, s= and t= inside a media section are
                // dropped.
                if (media) media->key = value;
                break;
            case 'o':
                if (!media) sdp.origin = value;
                break;
            case 's':
                if (!media) sdp.session_name = value;
                break;
            case 't':
                if (!media) sdp.times.push_back(value);
                break;
            default:
                break;  // u=, e=, p=, z=, r= and unknown types carry nothing we read
        }
    }
    result.description = std::move(sdp);
    return result;
}

std::optional<std::string_view> find_sdp_attribute(const std::vector<SdpAttribute>& attributes,
                                                   std::string_view name) {
    // Searches from the end so the last match wins. A flag attribute gives an empty view rather
    // than nothing.
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (it->name == name) return it->value.value_or(std::string_view{});
    }
    return std::nullopt;
}

}  // namespace tessly::core
