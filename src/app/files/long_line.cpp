#include "app/files/long_line.h"

#include "app/diagnostics.h"

namespace tessly::app {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence a lead byte starts, or 1 for any other byte.
std::size_t sequence_length(unsigned char byte) {
    if (byte >= 0xF0) return 4;
    if (byte >= 0xE0) return 3;
    if (byte >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::size_t long_line_cut(std::string_view bytes, std::size_t max) {
    // The start of the last character begun before `max`: at most three
    // continuation bytes back.
    std::size_t start = max;
    while (start > 0 && max - start < 3 &&
           is_continuation(static_cast<unsigned char>(bytes[start - 1])))
        --start;
    if (start == 0) return max;
    const std::size_t lead = start - 1;
    const std::size_t length = sequence_length(static_cast<unsigned char>(bytes[lead]));
    // Cut before a character that would not end within the piece.
    return length > 1 && lead + length > max && lead > 0 ? lead : max;
}

void report_long_line(std::string_view name, std::uint64_t line) {
    logger("tessly::files")
        ->warn("{}:{}: line longer than {} MiB, read on as further lines of at most that size",
               name, line, kLongLine >> 20);
}

}  // namespace tessly::app
