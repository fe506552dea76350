/*
 * Parses a dialplan "Processing" line into ranges of its text. The last " in context " ends the
 * destination, and the word after it is the context. The last arrow before it starts the
 * destination. A bracketed number just before the arrow splits the rest into caller name and
 * number. White space around the context word is matched with a UTF-8 aware helper.
 */
#include "core/fields/processing.h"

#include <cstdint>

namespace tessly::core {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The length of the Unicode white-space character at text[i], or 0 when
// there is none (ASCII and the UTF-8 encoded White_Space code points).
std::size_t white_space_at(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t b = byte(i);
    // ASCII space and the control range tab through carriage return.
    if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
    if (b == 0xC2 && i + 1 < text.size()) {
        std::uint8_t c = byte(i + 1);
        return c == 0x85 || c == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    }
    // Each remaining sequence is three bytes long, so two bytes must follow i.
    if (i + 2 >= text.size()) return 0;
    std::uint8_t c = byte(i + 1);
    std::uint8_t d = byte(i + 2);
    if (b == 0xE1 && c == 0x9A && d == 0x80) return 3;  // U+1680
    if (b == 0xE2 && c == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) {
        return 3;  // U+2000..200A, U+2028, U+2029, U+202F
    }
    if (b == 0xE2 && c == 0x81 && d == 0x9F) return 3;  // U+205F
    if (b == 0xE3 && c == 0x80 && d == 0x80) return 3;  // U+3000
    return 0;
}

}  // namespace

std::optional<ProcessingLine> parse_processing(std::string_view t) {
    constexpr std::string_view kProcessing = "Processing ";
    constexpr std::string_view kInContext = " in context ";
    std::size_t p = t.find(kProcessing);
    if (p == npos) return std::nullopt;
    const std::size_t e = p + kProcessing.size();

    // The last " in context " is taken, so that phrase inside the destination stays part of the
    // destination.
    std::size_t in_context = t.rfind(kInContext);
    if (in_context == npos || in_context < e) return std::nullopt;
    const std::size_t dest_end = in_context;

    ProcessingLine out;
    std::size_t c = in_context + kInContext.size();
    while (c < t.size()) {
        std::size_t w = white_space_at(t, c);
        if (w == 0) break;
        c += w;
    }
    std::size_t c_end = c;
    while (c_end < t.size() && white_space_at(t, c_end) == 0) ++c_end;
    if (c_end == c) return std::nullopt;
    out.context = {c, c_end};

    std::string_view head = t.substr(0, dest_end);
    std::size_t arrow = npos;
    // Preferring the last ">->" keeps a destination that itself holds "->" whole after a bracketed
    // number. Without one, the last plain "->" is used, so "a->b->c" gives destination "c".
    std::size_t close = head.rfind(">->");
    if (close != npos && close >= e) {
        arrow = close + 1;
    } else {
        std::size_t plain = head.rfind("->");
        if (plain != npos && plain >= e) arrow = plain;
    }
    if (arrow == npos) return std::nullopt;
    out.destination = {arrow + 2, dest_end};

    if (arrow > e && t[arrow - 1] == '>') {
        const std::size_t gt = arrow - 1;
        std::size_t lt = t.substr(0, gt).rfind(" <");
        if (lt != npos && lt >= e) {
            // For "Processing Bob Smith <1000>->1001 in context default": e is 11, lt is 20 and gt
            // is 26, giving name [11,20) "Bob Smith" and number [22,26) "1000".
            if (lt > e) out.caller_name = TextRange{e, lt};
            if (gt > lt + 2) out.caller_number = TextRange{lt + 2, gt};
        }
    }
    return out;
}

}  // namespace tessly::core
