#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/level.h"

namespace tessly::core {

// What kind of physical line FreeSWITCH wrote; the entry assembler uses it to
// decide whether a line opens a new entry or continues the previous one.
enum class LineKind : std::uint8_t {
    Full,           // UUID, blank, then a timestamped line
    Timestamped,    // a timestamped line without session (UUID may open the message)
    UuidPrefixed,   // UUID and blank, no timestamp: lines of multi-line records, EXECUTE
    Plain,          // any other text: CHANNEL_DATA dumps, SDP bodies, ...
    UuidAfterJunk,  // a UUID and blank within the first 51 bytes, after some junk
    Blank,          // empty or only Unicode white space
};

// One log line split into its columns. Every field is a view into the parsed
// line; nothing is copied, so a LogLine lives no longer than its text.
struct LogLine {
    std::optional<std::string_view> uuid;       // 36 bytes
    std::optional<std::string_view> timestamp;  // 26 bytes, "YYYY-MM-DD hh:mm:ss.uuuuuu"
    std::optional<std::string_view> cpu_idle;   // e.g. "97.50%"
    std::optional<Level> level;
    std::optional<std::string_view> source;  // "sofia.c:1234"
    std::string_view message;
    LineKind kind = LineKind::Plain;
};

// Splits one line (without its line end) into a LogLine. Never fails: fields
// that cannot be found are absent. Allocates nothing.
LogLine parse_line(std::string_view line);

// Position probes for finding records glued into the middle of a line.
// A UUID at `pos` followed by a blank that is still inside the line.
bool uuid_at(std::string_view line, std::size_t pos);
// Four ASCII digits and a `-` at `pos`.
bool year_at(std::string_view line, std::size_t pos);
// "YYYY-MM-DD hh:mm:ss.uuuuuu " at `pos`, followed by `[` or by a CPU-idle
// figure, a blank and `[`.
bool timestamp_at(std::string_view line, std::size_t pos);

}  // namespace tessly::core
