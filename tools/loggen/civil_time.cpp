/*
 * Converts between Unix seconds and UTC calendar fields, and formats and parses the timestamp text
 * the log generator uses. civil_from_seconds and days_from_civil use a calendar that starts each
 * year on 1 March, grouped in 400-year eras of 146097 days, so leap days fall at the end of a
 * year. parse_civil validates "YYYY-MM-DD HH:MM:SS" text before converting it to microseconds.
 * TimestampCache keeps the formatted 19-character date-time text and rebuilds it only when the
 * whole second changes, so writes within the same second only refill the six microsecond digits.
 */
#include "civil_time.h"

#include <cstdio>

namespace loggen {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(int y, int m, int d) {
    // January and February count as months 13 and 14 of the year before. For example, 1970-01-01
    // gives y=1969, era=4, yoe=369, doy=306 and doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, so yoe always stays in
    // 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy =
        (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void two_digits(char* out, int v) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

// Reads exactly n decimal digits starting at pos. It fails if the text ends early or a character
// is not a digit, and value then holds only the digits read so far.
bool digits(std::string_view s, std::size_t pos, std::size_t n, int& value) {
    value = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

Civil civil_from_seconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Integer division rounds toward zero, so negative inputs are moved back one day here. For
    // example, -1 gives days=-1 and rest=86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // These subtractions remove the leap days from the count so that one division by 365 gives the
    // year within the era, including day 146096, the last leap day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    return Civil{y,
                 m,
                 d,
                 static_cast<int>(rest / 3600),
                 static_cast<int>(rest / 60 % 60),
                 static_cast<int>(rest % 60)};
}

std::int64_t seconds_from_civil(const Civil& c) {
    return days_from_civil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 +
           c.second;
}

std::optional<Micros> parse_civil(std::string_view s) {
    Civil c{};
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T') ||
        s[13] != ':' || s[16] != ':')
        return std::nullopt;
    if (!digits(s, 0, 4, c.year) || !digits(s, 5, 2, c.month) || !digits(s, 8, 2, c.day) ||
        !digits(s, 11, 2, c.hour) || !digits(s, 14, 2, c.minute) || !digits(s, 17, 2, c.second))
        return std::nullopt;
    // Only the ranges of the fields are checked here, and a day of 31 passes for any month.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 || c.minute > 59 ||
        c.second > 59)
        return std::nullopt;
    // The fields are taken as UTC.
    return seconds_from_civil(c) * kSecond;
}

std::string rotation_stamp(Micros t) {
    const Civil c = civil_from_seconds(t / kSecond);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d-%02d-%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return buf;
}

std::string timestamp_text(Micros t) {
    std::string out(26, ' ');
    TimestampCache cache;
    cache.write(t, out.data());
    return out;
}

// Writes exactly 26 characters in the form "YYYY-MM-DD HH:MM:SS.uuuuuu" and adds no terminator, so
// out must have room for all of them.
void TimestampCache::write(Micros t, char* out) {
    const std::int64_t second = t / kSecond;
    if (second != cached_second_) {
        cached_second_ = second;
        const Civil c = civil_from_seconds(second);
        const int y = c.year;
        prefix_[0] = static_cast<char>('0' + y / 1000 % 10);
        prefix_[1] = static_cast<char>('0' + y / 100 % 10);
        prefix_[2] = static_cast<char>('0' + y / 10 % 10);
        prefix_[3] = static_cast<char>('0' + y % 10);
        prefix_[4] = '-';
        two_digits(prefix_ + 5, c.month);
        prefix_[7] = '-';
        two_digits(prefix_ + 8, c.day);
        prefix_[10] = ' ';
        two_digits(prefix_ + 11, c.hour);
        prefix_[13] = ':';
        two_digits(prefix_ + 14, c.minute);
        prefix_[16] = ':';
        two_digits(prefix_ + 17, c.second);
    }
    for (int i = 0; i < 19; ++i) out[i] = prefix_[i];
    out[19] = '.';
    // The six digits are filled from right to left, so 42 microseconds becomes ".000042".
    auto us = static_cast<unsigned>(t % kSecond);
    for (int i = 25; i >= 20; --i) {
        out[i] = static_cast<char>('0' + us % 10);
        us /= 10;
    }
}

}  // namespace loggen
