#include "app/cli/date_completion.h"

#include <algorithm>
#include <array>

namespace tessly::app {
namespace {

// Where each level of 2024-03-05T14:07:09 ends.
constexpr std::array<std::size_t, 6> kLevelEnds = {4, 7, 10, 13, 16, 19};

// The stamp as it is offered: "T" before the hour, ":" before minute and second.
std::string offered_form(std::string_view stamp) {
    std::string text(stamp);
    text[10] = 'T';
    text[13] = ':';
    text[16] = ':';
    return text;
}

// The word with every separator a bound accepts as "-", as in a stamp.
std::string as_stamp_text(std::string_view word) {
    std::string text(word);
    for (char& c : text)
        if (c == ' ' || c == ':' || c == 'T') c = '-';
    return text;
}

}  // namespace

std::vector<std::string> date_candidates(const std::vector<std::string>& stamps,
                                         std::string_view word) {
    const std::size_t n = word.size();
    const auto level = std::upper_bound(kLevelEnds.begin(), kLevelEnds.end(), n);
    // A whole stamp is offered as it stands, so that a shell can close the word.
    const std::size_t end = level == kLevelEnds.end() ? kLevelEnds.back() : *level;
    if (n > end) return {};
    const std::string typed = as_stamp_text(word);
    std::vector<std::string> out;
    for (const auto& stamp : stamps) {
        if (stamp.size() != kLevelEnds.back() || stamp.compare(0, n, typed) != 0) continue;
        out.push_back(std::string(word) + offered_form(stamp).substr(n, end - n));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace tessly::app
