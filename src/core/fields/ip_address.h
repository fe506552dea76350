#pragma once

#include <string_view>

namespace tessly::core {

// Whether a text is an IPv4 address in dotted-decimal form, or an IPv6
// address, as the system's inet_pton reads them.
bool is_ipv4_address(std::string_view text);
bool is_ipv6_address(std::string_view text);
inline bool is_ip_address(std::string_view text) {
    return is_ipv4_address(text) || is_ipv6_address(text);
}

}  // namespace tessly::core
