#pragma once

#include <string_view>

namespace tessly::core {

// The text without blanks, tabs, carriage returns and line feeds at either end.
inline std::string_view trim_blanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace tessly::core
