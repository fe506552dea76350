// Simulated wall-clock time for the log generator. Times are microseconds since 1970-01-01
// on a naive civil calendar (the log shows local time; no zone arithmetic is needed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loggen {

using Micros = std::int64_t;

constexpr Micros kSecond = 1'000'000;
constexpr Micros kMilli = 1'000;

struct Civil {
    int year, month, day, hour, minute, second;
};

Civil civil_from_seconds(std::int64_t seconds);
std::int64_t seconds_from_civil(const Civil& c);

// Parses "YYYY-MM-DD hh:mm:ss" (a "T" also separates date and time).
std::optional<Micros> parse_civil(std::string_view text);

// "YYYY-MM-DD-hh-mm-ss", the rotation stamp of a log file name.
std::string rotation_stamp(Micros t);

// "YYYY-MM-DD hh:mm:ss.uuuuuu", the 26-byte FreeSWITCH timestamp.
std::string timestamp_text(Micros t);

// Formats FreeSWITCH timestamps without a division chain per line: the date and time of the
// current second are cached and only the microseconds are rendered for every line.
class TimestampCache {
  public:
    // Writes the 26 bytes of the timestamp of t to out.
    void write(Micros t, char* out);

  private:
    std::int64_t cached_second_ = INT64_MIN;
    char prefix_[19] = {};
};

}  // namespace loggen
