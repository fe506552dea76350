#include "app/files/scan_order.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/text/ascii.h"

namespace tessly::app {

namespace {

constexpr std::string_view kActiveLog = "freeswitch.log";

// logrotate's number in freeswitch.log.N or freeswitch.log.N.gz: higher is older.
std::optional<std::uint64_t> logrotate_number(std::string_view name) {
    constexpr std::string_view prefix = "freeswitch.log.";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    const std::string_view digits = name.substr(0, name.find('.'));
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : digits) {
        if (!core::is_ascii_digit(c)) return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// A sort key: the group (0: stamped, 1: unstamped other than the active log,
// 2: the active log), the stamp or the modification time, then logrotate's
// numbered files (higher first) before other names, then the name.
auto scan_key(const LogFile& f) {
    const std::string name = f.path.filename().string();
    const int group = f.stamp ? 0 : name == kActiveLog ? 2 : 1;
    const auto number = group == 1 ? logrotate_number(name) : std::nullopt;
    return std::tuple(group, group == 0 ? *f.stamp : std::string(), group == 1 ? f.modified_ns : 0,
                      !number.has_value(), number ? UINT64_MAX - *number : 0, name);
}

}  // namespace

std::vector<LogFile> in_scan_order(std::vector<LogFile> files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const LogFile& a, const LogFile& b) { return scan_key(a) < scan_key(b); });
    return files;
}

}  // namespace tessly::app
