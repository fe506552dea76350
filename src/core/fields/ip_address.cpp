#include "core/fields/ip_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace tessly::core {

namespace {

// inet_pton wants a NUL-terminated string; no address text is longer than
// INET6_ADDRSTRLEN - 1 bytes, so anything longer is refused unread.
bool parses_as(int family, std::string_view text) {
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    if (text.empty() || text.size() >= buffer.size()) return false;
    if (text.find('\0') != std::string_view::npos) return false;
    std::memcpy(buffer.data(), text.data(), text.size());
    unsigned char out[sizeof(struct in6_addr)];
    return inet_pton(family, buffer.data(), out) == 1;
}

}  // namespace

bool is_ipv4_address(std::string_view text) {
    return parses_as(AF_INET, text);
}
bool is_ipv6_address(std::string_view text) {
    return parses_as(AF_INET6, text);
}

}  // namespace tessly::core
