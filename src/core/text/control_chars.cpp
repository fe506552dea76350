#include "core/text/control_chars.h"

#include <cstring>

namespace tessly::core {
namespace {

constexpr bool is_c0_or_del(unsigned char b) {
    return (b < 0x20 && b != '\t') || b == 0x7f;
}

// A C1 control is encoded as C2 followed by 80..9F.
constexpr bool is_c1_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool has_control_chars(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (is_c0_or_del(b) || is_c1_at(text, i)) return true;
    }
    return false;
}

void append_escaped(std::string& out, std::string_view text) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (is_c0_or_del(b)) {
            out.append(text.substr(done, i - done));
            out.push_back('^');
            out.push_back(b == 0x7f ? '?' : char(b + 0x40));
            done = i + 1;
        } else if (is_c1_at(text, i)) {
            const auto c = static_cast<unsigned char>(text[i + 1]);
            out.append(text.substr(done, i - done));
            out.append("<U+00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
            out.push_back('>');
            done = i + 2;
            ++i;
        }
    }
    out.append(text.substr(done));
}

std::string escape_control_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

}  // namespace tessly::core
