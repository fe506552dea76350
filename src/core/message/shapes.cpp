/*
 * Takes fixed FreeSWITCH message layouts apart into string_view pieces by matching literal
 * prefixes and separators, so every piece is a view into the caller's text and is valid only while
 * that text is. Each parser stands alone and can be called in any order; the caller chooses which
 * one fits a message. Apart from `VariableShape::variable_name`, which builds a new string, no
 * function copies text. A private helper scans channel names 16 bytes at a time where SSE2 is
 * available, because channel-prefixed lines are so common.
 */
#include "core/message/shapes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/ascii.h"
#include "core/text/unsigned_number.h"

namespace tessly::core {

namespace {

constexpr auto npos = std::string_view::npos;

// The accepted digits are 0-9, "*", "#", A to D and F; any other byte makes the DTMF line
// unreadable.
bool is_dtmf_digit(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D') || c == 'F';
}

// The index of the first blank or "[" of a text, or npos. Channel-prefixed
// messages are a large share of a log, so 16 bytes are looked at at a time.
std::size_t first_blank_or_bracket(std::string_view text) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each 16-byte block is compared against blank and "[" at once; the movemask holds one bit per
    // byte, so its lowest set bit is the earliest match: a blank at byte 5 of the block gives i +
    // 5.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('[')))));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    // Covers the tail shorter than 16 bytes, or the whole text when SSE2 is not available.
    for (; i < text.size(); ++i) {
        if (text[i] == ' ' || text[i] == '[') return i;
    }
    return npos;
}

// Drops one leading "[" and, if more than that "[" was there, one trailing "]".
std::string_view strip_brackets(std::string_view value) {
    // "[a]" gives "a", "[a" gives "a", "a]" is returned unchanged, and a lone "[" gives an empty
    // value.
    if (value.empty() || value.front() != '[') return value;
    value.remove_prefix(1);
    if (!value.empty() && value.back() == ']') value.remove_suffix(1);
    return value;
}

}  // namespace

// memchr jumps from colon to colon; a colon at the very end can have no blank after it. "a:b: c"
// skips the colon at 1 and returns 3.
std::size_t find_colon_blank(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    while (at < end) {
        const auto* colon =
            static_cast<const char*>(std::memchr(at, ':', static_cast<std::size_t>(end - at)));
        if (colon == nullptr || colon + 1 >= end) return npos;
        if (colon[1] == ' ') return static_cast<std::size_t>(colon - begin);
        at = colon + 1;
    }
    return npos;
}

std::string VariableShape::variable_name() const {
    // The nameless setVariable call yields an empty string, not a bare "variable_".
    if (!named) return {};
    std::string out;
    // 9 is the length of "variable_".
    out.reserve(9 + name.size());
    out.append("variable_").append(name);
    return out;
}

ExecuteShape execute_shape(std::string_view message) {
    ExecuteShape shape;
    // Skips the 8 bytes of "EXECUTE ". Without "[depth=", the whole remainder becomes the
    // arguments, and channel and application stay empty.
    std::string_view r = message.size() > 8 ? message.substr(8) : std::string_view{};
    constexpr std::string_view kDepth = "[depth=";
    if (!r.starts_with(kDepth)) {
        shape.arguments = r;
        return shape;
    }
    const std::size_t close = r.find(']');
    // The depth is read only when something lies between "[depth=" and "]"; "[depth=]" or a number
    // that does not parse leaves it at 0.
    if (close != npos && close > kDepth.size()) {
        shape.depth = parse_unsigned<std::uint32_t>(r.substr(kDepth.size(), close - kDepth.size()),
                                                    PlusSign::Allowed)
                          .value_or(0);
    }
    // Without a "] " after the depth, t is empty and so are the channel, the application and the
    // arguments.
    const std::size_t end = r.find("] ");
    const std::string_view t = end == npos ? std::string_view{} : r.substr(end + 2);
    std::string_view u = t;
    const std::size_t blank = t.find(' ');
    // The first word counts as the channel only if it holds a "/": "sofia/internal/1000@x
    // set(foo=bar)" gives that channel and leaves "set(foo=bar)".
    if (blank != npos && blank > 0 && t.substr(0, blank).find('/') != npos) {
        shape.channel = t.substr(0, blank);
        u = t.substr(blank + 1);
    }
    const std::size_t paren = u.find('(');
    if (paren == npos) {
        shape.application = u;
        return shape;
    }
    shape.application = u.substr(0, paren);
    shape.arguments = u.substr(paren + 1);
    // u cannot be empty here because it holds "(". "set(foo=bar)" gives application "set" and
    // arguments "foo=bar"; an unclosed "set(foo" keeps "foo".
    if (u.back() == ')' && !shape.arguments.empty()) shape.arguments.remove_suffix(1);
    return shape;
}

DialplanShape dialplan_shape(std::string_view message) {
    // 10 is the length of both "Dialplan: " and "Chatplan: ". A remainder without a blank is taken
    // whole as the channel, with empty text.
    const std::string_view rest = message.size() > 10 ? message.substr(10) : std::string_view{};
    const std::size_t blank = rest.find(' ');
    if (blank == npos) return {rest, {}};
    return {rest.substr(0, blank), rest.substr(blank + 1)};
}

std::optional<FieldShape> field_shape(std::string_view text, std::size_t start) {
    // A start past the end gives nothing rather than an out-of-range remove_prefix.
    if (start > text.size()) return std::nullopt;
    text.remove_prefix(start);
    const std::size_t colon = find_colon_blank(text);
    if (colon == npos) return std::nullopt;
    // Skipping 2 passes over ": ": "Channel-State: [CS_EXECUTE]" gives name "Channel-State" and
    // value "CS_EXECUTE".
    return FieldShape{text.substr(0, colon), strip_brackets(text.substr(colon + 2))};
}

std::optional<VariableShape> assignment_shape(std::string_view text) {
    const std::size_t p = text.find("]=[");
    if (p == npos) return std::nullopt;
    // The name runs from the nearest "[" before "]=[" up to it; with "]=[" at 0 there is no room
    // for a "[", so nothing is found.
    const std::size_t open = p == 0 ? npos : text.rfind('[', p - 1);
    if (open == npos) return std::nullopt;
    VariableShape shape;
    shape.name = text.substr(open + 1, p - open - 1);

    const std::size_t start = p + 3;
    std::size_t end = text.size();
    if (start < text.size()) {
        // "[x]=[]" gives an empty value at once.
        if (text[start] == ']') {
            end = start;
        } else {
            // Depth counts open brackets so that nested pairs stay inside the value; a value that
            // begins with "[" starts at 2. After "]=[", "[a]]" gives "[a]" and "a[b]c]" gives
            // "a[b]c". With no closing bracket, the value runs to the end of the text.
            int depth = text[start] == '[' ? 2 : 1;
            for (std::size_t i = start + 1; i < text.size(); ++i) {
                if (text[i] == '[') {
                    ++depth;
                } else if (text[i] == ']') {
                    if (depth == 1) {
                        end = i;
                        break;
                    }
                    --depth;
                }
            }
        }
    }
    shape.value = text.substr(start, end - start);

    // Only the first matching prefix is tried. Its next word is the channel only if it holds "/"
    // and does not begin with "[", so "SET [x]=[y]" finds no channel.
    for (std::string_view prefix : {"SET ", "PUSH ", "UNSHIFT "}) {
        if (!text.starts_with(prefix)) continue;
        std::string_view word = text.substr(prefix.size());
        word = word.substr(0, word.find(' '));
        if (word.find('/') != npos && !word.starts_with('[')) shape.channel = word;
        break;
    }
    return shape;
}

VariableShape set_variable_call_shape(std::string_view message) {
    constexpr std::size_t kPrefix = 25;  // "CoreSession::setVariable("
    // "CoreSession::setVariable(foo, bar)" gives name "foo" and value "bar". The split is at the
    // first ", ", so the value may contain ", " but the name cannot.
    if (message.size() > kPrefix && message.back() == ')') {
        const std::string_view inside = message.substr(kPrefix, message.size() - 1 - kPrefix);
        const std::size_t comma = inside.find(", ");
        if (comma != npos) return {inside.substr(0, comma), inside.substr(comma + 2), true, {}};
    }
    // A call without ")" at the end or without ", " is treated as unnamed, and the whole message
    // is its value.
    VariableShape shape;
    shape.named = false;
    shape.value = message;
    return shape;
}

VariableShape unset_shape(std::string_view message) {
    // Skips the 6 bytes of "UNSET "; "UNSET [foo]" and "UNSET foo" both give "foo".
    std::string_view name = message.size() > 6 ? message.substr(6) : std::string_view{};
    if (name.starts_with('[')) {
        name.remove_prefix(1);
        if (name.ends_with(']')) name.remove_suffix(1);
    }
    return {name, {}, true, {}};
}

std::optional<VariableShape> set_variable_shape(std::string_view rest) {
    // The split is at the first "=", so "a=b=c" gives name "a" and value "b=c"; text without "="
    // gives nothing.
    const std::size_t eq = rest.find('=');
    if (eq == npos) return std::nullopt;
    return VariableShape{rest.substr(0, eq), rest.substr(eq + 1), true, {}};
}

std::optional<ChannelPrefixShape> channel_prefix_shape(std::string_view message) {
    if (!message.starts_with("sofia/") && !message.starts_with("loopback/")) return std::nullopt;
    // Most names hold no "[", so the first blank ends them; a bracketed part
    // ("...@[::1]:5060", "...[a b]") is walked from its "[" on.
    const std::size_t stop = first_blank_or_bracket(message);
    // A name with neither a blank nor a "[" after it has no rest, so nothing is returned.
    if (stop == npos) return std::nullopt;
    if (message[stop] == ' ')
        return ChannelPrefixShape{message.substr(0, stop), message.substr(stop + 1)};
    // Depth is counted from the first "[" on, and an unmatched "]" is ignored so the depth never
    // drops below 0. "sofia/internal/1000@[::1]:5060 receiving ..." ends at the blank after 5060;
    // brackets that never close give nothing.
    int depth = 0;
    for (std::size_t i = stop; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (depth > 0) --depth;
        } else if (c == ' ' && depth == 0) {
            return ChannelPrefixShape{message.substr(0, i), message.substr(i + 1)};
        }
    }
    return std::nullopt;
}

SipInviteShape sip_invite_shape(std::string_view channel, std::string_view rest) {
    SipInviteShape shape;
    if (channel.starts_with("sofia/")) {
        const std::string_view after = channel.substr(6);
        // The profile sits between "sofia/" and the next "/": "sofia/internal/1000@x" gives
        // "internal". Loopback channels leave it empty.
        shape.profile = after.substr(0, after.find('/'));
    }
    constexpr std::string_view kCallId = "call-id: ";
    const std::size_t at = rest.find(kCallId);
    if (at != npos) {
        // Blanks after "call-id: " are skipped and one word is read; an empty word or "(null)"
        // leaves the call id unset.
        std::size_t begin = at + kCallId.size();
        while (begin < rest.size() && is_ascii_space(rest[begin])) ++begin;
        std::size_t end = begin;
        while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
        const std::string_view word = rest.substr(begin, end - begin);
        if (!word.empty() && word != "(null)") shape.call_id = word;
    }
    // Any rest that does not begin with "sending invite" counts as receiving.
    shape.sending = rest.starts_with("sending invite");
    return shape;
}

std::optional<DtmfShape> dtmf_shape(std::string_view message) {
    DtmfShape shape;
    std::string_view rest;
    if (message.starts_with("RTP RECV DTMF ")) {
        shape.source = DtmfSource::Rtp;
        // 14 and 10 are the lengths of "RTP RECV DTMF ", "RECV DTMF " and "INFO DTMF(".
        rest = message.substr(14);
    } else if (message.starts_with("RECV DTMF ")) {
        shape.source = DtmfSource::Channel;
        rest = message.substr(10);
    } else if (message.starts_with("INFO DTMF(")) {
        rest = message.substr(10);
        // A SIP INFO line holds a single digit followed by ")" and has no duration.
        if (rest.size() < 2 || !is_dtmf_digit(rest[0]) || rest[1] != ')') return std::nullopt;
        shape.source = DtmfSource::SipInfo;
        shape.digit = rest[0];
        return shape;
    } else {
        return std::nullopt;
    }
    // "5:100" gives digit '5' and 100 ms; a missing ":" or a duration that does not parse rejects
    // the line.
    if (rest.size() < 3 || rest[1] != ':' || !is_dtmf_digit(rest[0])) return std::nullopt;
    const auto duration = parse_unsigned<std::uint32_t>(rest.substr(2), PlusSign::Allowed);
    if (!duration) return std::nullopt;
    shape.digit = rest[0];
    shape.duration_ms = duration;
    return shape;
}

std::optional<std::string_view> new_channel_shape(std::string_view message) {
    if (!message.starts_with("New Channel ")) return std::nullopt;
    const std::string_view rest = message.substr(12);
    // Searching for the last " [" keeps a name that itself contains " [" whole: "New Channel
    // sofia/internal/1000@x [abc]" gives "sofia/internal/1000@x". A match at 0 would mean an empty
    // name.
    const std::size_t end = rest.rfind(" [");
    if (end == npos || end == 0) return std::nullopt;
    return rest.substr(0, end);
}

std::optional<std::string_view> hangup_shape(std::string_view message) {
    if (!message.starts_with("Hangup ")) return std::nullopt;
    const std::string_view rest = message.substr(7);
    // Searching for the first " [" is needed because both the state and the cause follow in
    // brackets: "Hangup sofia/x [CS_EXECUTE] [NORMAL_CLEARING]" gives "sofia/x".
    const std::size_t end = rest.find(" [");
    if (end == npos || end == 0) return std::nullopt;
    return rest.substr(0, end);
}

std::optional<RegexConditionShape> regex_condition_shape(std::string_view text) {
    constexpr std::string_view kPrefix = "Regex (";
    if (!text.starts_with(kPrefix)) return std::nullopt;
    const std::size_t rule = text.find(") [", kPrefix.size());
    if (rule == npos) return std::nullopt;
    const std::size_t close = text.find("] ", rule + 3);
    if (close == npos) return std::nullopt;
    // s begins after "(PASS) [rule] ", at the tested field.
    const std::string_view s = text.substr(close + 2);
    // With the last " =~ /" found, c becomes "destination_number(1001)".
    const std::size_t op = s.rfind(" =~ /");
    if (op == npos) return std::nullopt;
    const std::string_view c = s.substr(0, op);
    if (c.empty() || c.back() != ')') return std::nullopt;
    // The scan walks backwards from just before the final ")", matching parentheses so the value
    // may hold some: "f(a(b))" gives field "f" and value "a(b)". Unbalanced text gives nothing.
    int depth = 1;
    for (std::size_t i = c.size() - 1; i-- > 0;) {
        if (c[i] == ')') {
            ++depth;
        } else if (c[i] == '(') {
            if (depth == 1)
                return RegexConditionShape{c.substr(0, i), c.substr(i + 1, c.size() - i - 2)};
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace tessly::core
