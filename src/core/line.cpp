#include "core/line.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/ascii.h"
#include "core/text/char_boundary.h"
#include "core/text/white_space.h"
#include "core/uuid.h"

namespace tessly::core {

namespace {

constexpr std::size_t kTimestampLength = 26;
// How far into a line a displaced UUID is still looked for.
constexpr std::size_t kJunkSearchLimit = 50;

inline bool digits(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_ascii_digit(p[i])) return false;
    }
    return true;
}

// Finds a byte expected within the first `near` bytes: those sixteen at a time or through a
// loop (a call to memchr costs more than a short search), the rest through memchr.
inline std::size_t find_byte(std::string_view text, char c, std::size_t near = 15) {
    const std::size_t loop = std::min(text.size(), near);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i < loop && i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < loop; ++i) {
        if (text[i] == c) return i;
    }
    if (i >= text.size()) return std::string_view::npos;
    const void* hit = std::memchr(text.data() + i, c, text.size() - i);
    return hit == nullptr ? std::string_view::npos : static_cast<const char*>(hit) - text.data();
}

// The level column as FreeSWITCH writes it, upper case, without the general lookup; any other
// spelling goes through parse_level.
inline std::optional<Level> column_level(std::string_view name) {
    switch (name.size()) {
        case 3:
            if (name == "ERR") return Level::Err;
            break;
        case 4:
            if (name == "INFO") return Level::Info;
            if (name == "CRIT") return Level::Crit;
            break;
        case 5:
            if (name == "DEBUG") return Level::Debug;
            if (name == "ALERT") return Level::Alert;
            break;
        case 6:
            if (name == "NOTICE") return Level::Notice;
            break;
        case 7:
            if (name == "WARNING") return Level::Warning;
            if (name == "CONSOLE") return Level::Console;
            break;
        default:
            return std::nullopt;  // no level name has another length
    }
    return parse_level(name);
}

// The CPU-idle column: digits and dots, then `%` at an index below 7 that is
// the last byte or followed by a blank. Returns the index of the `%`, or npos.
std::size_t cpu_idle_percent(std::string_view rest) {
    if (rest.empty() || !is_ascii_digit(rest[0])) return std::string_view::npos;
    const std::size_t limit = std::min<std::size_t>(7, rest.size());
    for (std::size_t i = 1; i < limit; ++i) {
        const char c = rest[i];
        if (c == '%') {
            const bool ends = i + 1 == rest.size() || rest[i + 1] == ' ';
            return ends ? i : std::string_view::npos;
        }
        if (!is_ascii_digit(c) && c != '.') return std::string_view::npos;
    }
    return std::string_view::npos;
}

// Parses "timestamp [cpu%] [LEVEL] source.c:line message" into `out`.
void parse_timestamp_tail(std::string_view text, LogLine& out) {
    if (text.size() <= kTimestampLength) {
        out.message = text;
        return;
    }
    // The column is 26 bytes, then a blank that is skipped unseen. Text that only looks like
    // a timestamp may hold a character across byte 26: the column then ends where that
    // character starts, and only a one-byte character is skipped as the blank.
    const std::size_t end = char_start_at_or_before(text, kTimestampLength);
    out.timestamp = text.substr(0, end);
    const bool one_byte = static_cast<unsigned char>(text[end]) < 0x80;
    std::string_view rest = text.substr(end + (end == kTimestampLength && one_byte ? 1 : 0));

    const std::size_t percent = cpu_idle_percent(rest);
    if (percent != std::string_view::npos) {
        out.cpu_idle = rest.substr(0, percent + 1);
        rest.remove_prefix(std::min(rest.size(), percent + 2));
    }

    // "[WARNING]" is the longest level column.
    const std::size_t close = find_byte(rest, ']', 10);
    if (close == std::string_view::npos) {
        out.message = rest;
        return;
    }
    if (rest[0] == '[' && close >= 2) out.level = column_level(rest.substr(1, close - 1));

    // The byte after `]` is the column blank, skipped unseen.
    if (rest.size() - (close + 1) < 2) {
        out.message = {};
        return;
    }
    const std::string_view tail = rest.substr(close + 2);
    // The source column, "switch_core_state_machine.c:584", is short.
    const std::size_t blank = find_byte(tail, ' ', 40);
    if (blank == std::string_view::npos) {
        out.source = tail;
        out.message = {};
    } else {
        out.source = tail.substr(0, blank);
        out.message = tail.substr(blank + 1);
    }
}

}  // namespace

bool uuid_at(std::string_view line, std::size_t pos) {
    // The blank after it and its first dash rule out most places before the full test.
    return pos < line.size() && line.size() - pos > kUuidLength && line[pos + kUuidLength] == ' ' &&
           line[pos + 8] == '-' && uuid_shape_at(line.data() + pos);
}

bool year_at(std::string_view line, std::size_t pos) {
    return pos < line.size() && line.size() - pos >= 5 && digits(line.data() + pos, 4) &&
           line[pos + 4] == '-';
}

bool timestamp_at(std::string_view line, std::size_t pos) {
    if (pos >= line.size() || line.size() - pos < 31) return false;
    const char* p = line.data() + pos;
    // "YYYY-MM-DD hh:mm:ss.uuuuuu "
    if (!(digits(p, 4) && p[4] == '-' && digits(p + 5, 2) && p[7] == '-' && digits(p + 8, 2) &&
          p[10] == ' ' && digits(p + 11, 2) && p[13] == ':' && digits(p + 14, 2) && p[16] == ':' &&
          digits(p + 17, 2) && p[19] == '.' && digits(p + 20, 6) && p[26] == ' ')) {
        return false;
    }
    if (p[27] == '[') return true;
    if (!is_ascii_digit(p[27])) return false;
    // A CPU-idle figure: `%` within the next 7 bytes, then a blank and `[`.
    const std::size_t remaining = line.size() - pos - 27;
    const std::size_t limit = std::min<std::size_t>(7, remaining);
    for (std::size_t i = 0; i < limit; ++i) {
        if (p[27 + i] == '%') {
            return i + 2 < remaining && p[27 + i + 1] == ' ' && p[27 + i + 2] == '[';
        }
    }
    return false;
}

LogLine parse_line(std::string_view line) {
    LogLine out;
    const std::size_t n = line.size();

    if (is_white_space(line)) {
        out.kind = LineKind::Blank;
        out.message = line;
        return out;
    }

    if (n > kUuidLength && line[kUuidLength] == ' ' && uuid_shape_at(line.data())) {
        out.uuid = line.substr(0, kUuidLength);
        const std::string_view after = line.substr(kUuidLength + 1);
        if (year_at(after, 0) && n >= 42) {
            out.kind = LineKind::Full;
            parse_timestamp_tail(after, out);
        } else {
            out.kind = LineKind::UuidPrefixed;
            out.message = after;
        }
        return out;
    }

    if (n <= 4) {
        out.kind = LineKind::Plain;
        out.message = line;
        return out;
    }

    if (year_at(line, 0)) {
        out.kind = LineKind::Timestamped;
        parse_timestamp_tail(line, out);
        const std::string_view m = out.message;
        if (m.size() > kUuidLength && m[kUuidLength] == ' ' && uuid_shape_at(m.data())) {
            out.uuid = m.substr(0, kUuidLength);
            out.message = m.substr(kUuidLength + 1);
        }
        return out;
    }

    if (n > kUuidLength + 1) {
        const std::size_t last = std::min(n - (kUuidLength + 1), kJunkSearchLimit);
        for (std::size_t pos = 1; pos <= last; ++pos) {
            if (uuid_at(line, pos)) {
                out.kind = LineKind::UuidAfterJunk;
                out.uuid = line.substr(pos, kUuidLength);
                out.message = line.substr(pos + kUuidLength + 1);
                return out;
            }
        }
    }

    out.kind = LineKind::Plain;
    out.message = line;
    return out;
}

}  // namespace tessly::core
