#include "core/uuid.h"

#include <cstring>

namespace tessly::core {

namespace {

// 1 for ASCII hex digits, 0 for every other byte.
constexpr auto kHex = [] {
    struct Table {
        bool hex[256] = {};
    } t;
    for (int c = '0'; c <= '9'; ++c) t.hex[c] = true;
    for (int c = 'a'; c <= 'f'; ++c) t.hex[c] = true;
    for (int c = 'A'; c <= 'F'; ++c) t.hex[c] = true;
    return t;
}();

inline bool hex_at(const char* p, std::size_t i) {
    return kHex.hex[static_cast<unsigned char>(p[i])];
}

}  // namespace

bool uuid_shape_at(const char* p) {
    if (p[8] != '-' || p[13] != '-' || p[18] != '-' || p[23] != '-') return false;
    for (std::size_t i = 0; i < kUuidLength; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) continue;
        if (!hex_at(p, i)) return false;
    }
    return true;
}

bool is_uuid(std::string_view text) {
    return text.size() == kUuidLength && uuid_shape_at(text.data());
}

// A window starting at s has its first dash at s + 8, so the candidates are
// found by jumping from dash to dash; taking them in order keeps the leftmost
// hit first.
void UuidRange::iterator::advance(std::size_t from) {
    const std::size_t size = text_.size();
    const char* data = text_.data();
    std::size_t dash_from = from + 8;
    while (size >= kUuidLength && dash_from + (kUuidLength - 8) <= size) {
        const void* found =
            std::memchr(data + dash_from, '-', size - dash_from - (kUuidLength - 9));
        if (found == nullptr) break;
        std::size_t dash = static_cast<const char*>(found) - data;
        std::size_t start = dash - 8;
        if (uuid_shape_at(data + start)) {
            hit_ = UuidHit{text_.substr(start, kUuidLength), start};
            return;
        }
        dash_from = dash + 1;
    }
    done_ = true;
}

}  // namespace tessly::core
