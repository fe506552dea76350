#include "core/fields/ip_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

#include "core/text/ascii.h"

namespace tessly::core {

namespace {

bool is_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What an IPv6 text needs before inet_pton is worth asking: a colon, only hex
// digits, colons and dots, and dots only in an IPv4 tail after the last
// colon. Most channel hosts ("10.0.0.1:5060", "example.com") fail here.
bool may_be_ipv6(std::string_view text) {
    if (text.size() < 2 || text.size() >= INET6_ADDRSTRLEN) return false;
    bool colon = false, dot = false;
    for (char c : text) {
        if (c == ':') {
            if (dot) return false;
            colon = true;
        } else if (c == '.') {
            dot = true;
        } else if (!is_hex_digit(c)) {
            return false;
        }
    }
    return colon;
}

}  // namespace

// Four decimal octets of at most 255 joined by dots, no leading zeros, nothing
// else: the dotted-decimal form inet_pton(AF_INET) accepts, read here without
// copying the text (it runs for every channel name --stats sees).
bool is_ipv4_address(std::string_view text) {
    if (text.size() < 7 || text.size() > 15) return false;
    int octets = 0;
    unsigned value = 0;
    bool digits = false;
    for (char c : text) {
        if (is_ascii_digit(c)) {
            if (digits && value == 0) return false;  // a leading zero
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 255) return false;
            if (!digits) {
                ++octets;
                digits = true;
            }
        } else if (c == '.' && digits && octets < 4) {
            value = 0;
            digits = false;
        } else {
            return false;
        }
    }
    return octets == 4 && digits;
}

// inet_pton wants a NUL-terminated string; no IPv6 address text is longer
// than INET6_ADDRSTRLEN - 1 bytes.
bool is_ipv6_address(std::string_view text) {
    if (!may_be_ipv6(text)) return false;
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    std::memcpy(buffer.data(), text.data(), text.size());
    unsigned char out[sizeof(struct in6_addr)];
    return inet_pton(AF_INET6, buffer.data(), out) == 1;
}

}  // namespace tessly::core
