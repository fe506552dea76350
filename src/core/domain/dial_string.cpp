#include "core/domain/dial_string.h"

#include "core/text/ascii.h"

namespace tessly::core {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Index of the `close` that balances the `open` at s[0], counting nested
// pairs of the same kind and skipping backslash-escaped characters, as
// FreeSWITCH finds the end of a variable block. npos when it stays open.
std::size_t block_end(std::string_view s, char open, char close) {
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            ++i;
        } else if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return i;
        }
    }
    return npos;
}

// Removes the backslash in front of the characters that have a meaning in a
// dial string; other backslashes (paths, regular expressions) stay.
std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            switch (n) {
                case ',':
                case '|':
                case '[':
                case ']':
                case '{':
                case '}':
                case '\'':
                case '\\':
                case '^':
                    out.push_back(n);
                    ++i;
                    continue;
                default:
                    break;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Calls f on each piece of s between top-level separators: separators inside
// nested braces or brackets, inside single quotes (when `quotes`), or escaped
// with a backslash do not split. Returns false when a brace or bracket is
// left open at the end or closed without being opened.
template <typename F>
bool split_top_level(std::string_view s, std::string_view separators, bool quotes, F&& f) {
    int curly = 0;
    int square = 0;
    bool quoted = false;
    bool balanced = true;  // no closer without its opener
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (quotes && c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        switch (c) {
            case '{':
                ++curly;
                continue;
            case '}':
                curly > 0 ? --curly : balanced = false;
                continue;
            case '[':
                ++square;
                continue;
            case ']':
                square > 0 ? --square : balanced = false;
                continue;
            default:
                break;
        }
        if (curly == 0 && square == 0 && separators.find(c) != npos) {
            f(s.substr(start, i - start), c);
            start = i + 1;
        }
    }
    f(s.substr(start), '\0');
    return balanced && curly == 0 && square == 0;
}

std::string unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        value = value.substr(1, value.size() - 2);
    }
    return unescape(value);
}

// The inside of a {...} or [...] block: name=value items.
void parse_variables(std::string_view inside, std::vector<DialVariable>& out) {
    char separator = ',';
    if (inside.size() >= 3 && inside.starts_with("^^")) {
        separator = inside[2];
        inside.remove_prefix(3);
    }
    split_top_level(inside, std::string_view(&separator, 1), true,
                    [&](std::string_view item, char) {
                        item = trim_ascii(item);
                        std::size_t eq = item.find('=');
                        if (eq == npos || eq == 0) return;  // FreeSWITCH skips these too
                        out.push_back(DialVariable{unescape(trim_ascii(item.substr(0, eq))),
                                                   unquote(item.substr(eq + 1))});
                    });
}

// Reads the blocks opened by `open` at the front of s into `out`; returns the
// text after them, or nothing when a block is left open.
std::optional<std::string_view> take_blocks(std::string_view s, char open, char close,
                                            std::vector<DialVariable>& out) {
    s = trim_ascii_left(s);
    while (!s.empty() && s.front() == open) {
        std::size_t end = block_end(s, open, close);
        if (end == npos) return std::nullopt;
        parse_variables(s.substr(1, end - 1), out);
        s = trim_ascii_left(s.substr(end + 1));
    }
    return s;
}

}  // namespace

std::optional<DialString> parse_dial_string(std::string_view text) {
    DialString dial;
    std::optional<std::string_view> rest = take_blocks(text, '{', '}', dial.variables);
    if (!rest) return std::nullopt;

    bool ok = true;
    DialGroup group;
    bool balanced = split_top_level(*rest, ",|", false, [&](std::string_view piece, char sep) {
        DialLeg leg;
        std::optional<std::string_view> endpoint = take_blocks(piece, '[', ']', leg.variables);
        if (!endpoint) {
            ok = false;
        } else if (std::string_view e = trim_ascii(*endpoint); !e.empty()) {
            leg.endpoint = unescape(e);
            group.legs.push_back(std::move(leg));
        }
        if (sep != ',' && !group.legs.empty()) {
            dial.groups.push_back(std::move(group));
            group = DialGroup{};
        }
    });
    if (!ok || !balanced) return std::nullopt;
    return dial;
}

std::string render_endpoint(const DialLeg& leg) {
    return leg.endpoint;
}

std::optional<std::string_view> find_dial_variable(std::span<const DialVariable> variables,
                                                   std::string_view name) {
    for (const DialVariable& v : variables) {
        if (ascii_iequals(v.name, name)) return std::string_view(v.value);
    }
    return std::nullopt;
}

std::optional<std::string_view> leg_variable(const DialString& dial, const DialLeg& leg,
                                             std::string_view name) {
    if (auto own = find_dial_variable(leg.variables, name)) return own;
    return find_dial_variable(dial.variables, name);
}

namespace {

// Splits "who@where" at the last "@".
void split_domain(std::string_view s, DialEndpoint& e) {
    std::size_t at = s.rfind('@');
    if (at == npos) {
        e.destination = s;
    } else {
        e.destination = s.substr(0, at);
        e.domain = s.substr(at + 1);
    }
}

std::string_view first_segment(std::string_view s, std::string_view& rest) {
    std::size_t slash = s.find('/');
    if (slash == npos) {
        rest = {};
        return s;
    }
    rest = s.substr(slash + 1);
    return s.substr(0, slash);
}

}  // namespace

DialEndpoint describe_endpoint(std::string_view endpoint) {
    DialEndpoint e;
    std::size_t slash = endpoint.find('/');
    if (slash == npos) {
        e.destination = endpoint;
        return e;
    }
    e.technology = endpoint.substr(0, slash);
    std::string_view rest = endpoint.substr(slash + 1);
    if (e.technology == "sofia") {
        std::string_view after;
        e.profile = first_segment(rest, after);
        if (e.profile == "gateway") e.gateway = first_segment(after, after);
        split_domain(after, e);
    } else if (e.technology == "user") {
        split_domain(rest, e);
    } else if (e.technology == "loopback") {
        std::string_view after;
        e.destination = first_segment(rest, after);
    } else {
        e.destination = rest;
    }
    return e;
}

}  // namespace tessly::core
