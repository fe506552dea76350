#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessly::app {

// The most one physical line may hold before it is read on as further lines.
// FreeSWITCH cuts every record at 2048 bytes, so only damage makes a line this
// long: a binary file, a file of NUL bytes left by a crash, or something that
// is no log. Without a bound such a line would be buffered whole, however
// large it is.
inline constexpr std::size_t kLongLine = std::size_t{16} << 20;

// Where to end a piece of at most `max` bytes taken from the front of
// `bytes` (which holds more than `max`): at `max`, or a little before it so
// that a UTF-8 character is not cut in two. Nothing is lost; the rest starts
// the next piece.
std::size_t long_line_cut(std::string_view bytes, std::size_t max);

// Warns that line `line` of `name` is longer than kLongLine and is read on as
// further lines, so that the line numbers after it count those pieces.
void report_long_line(std::string_view name, std::uint64_t line);

}  // namespace tessly::app
