/*
 * Walks the whole lines of `window` after its first line feed, since the bytes before it may be
 * the tail of a cut-off line, and returns the offset of the first full timestamped line, not a
 * Codec Compare record, that directly follows a short full timestamped line.
 */
#include "core/entry/split_point.h"

#include "core/entry/entry_warning.h"
#include "core/entry/record_rules.h"
#include "core/line.h"

namespace tessly::core {

std::optional<std::size_t> find_split_point(std::string_view window) {
    std::size_t pos = window.find('\n');
    if (pos == std::string_view::npos) return std::nullopt;
    ++pos;
    bool after_short_full = false;
    while (pos < window.size()) {
        const std::size_t lf = window.find('\n', pos);
        if (lf == std::string_view::npos) return std::nullopt;  // not a whole line
        std::string_view text = window.substr(pos, lf - pos);
        if (text.ends_with('\r')) text.remove_suffix(1);
        const LogLine line = parse_line(text);
        const bool full = line.kind == LineKind::Full && line.timestamp.has_value();
        if (full && after_short_full && !is_codec_compare(line.message)) return pos;
        // The length counts the line feed and any carriage return, so a line qualifies the next
        // one only when it is under kLogWriteBuffer bytes in all.
        after_short_full = full && lf + 1 - pos < kLogWriteBuffer;
        pos = lf + 1;
    }
    return std::nullopt;
}

}  // namespace tessly::core
