// One physical log line split into its columns: every column is a view into the line, of the
// width its kind promises, and the probes used to find glued records stay inside the line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/line.h"
#include "fuzz_check.h"

using tessly::fuzz::check;
using tessly::fuzz::within;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line = tessly::fuzz::text_of(data, size);
    const tessly::core::LogLine parsed = tessly::core::parse_line(line);

    check(within(parsed.uuid, line) && within(parsed.timestamp, line));
    check(within(parsed.cpu_idle, line) && within(parsed.source, line));
    check(within(parsed.message, line));
    check(!parsed.uuid || parsed.uuid->size() == 36);
    // 26 bytes, or fewer where a character would straddle the column's end.
    check(!parsed.timestamp || parsed.timestamp->size() <= 26);
    using tessly::core::LineKind;
    switch (parsed.kind) {
        case LineKind::Full:
        case LineKind::UuidPrefixed:
        case LineKind::UuidAfterJunk:
            check(parsed.uuid.has_value());
            break;
        case LineKind::Plain:
        case LineKind::Blank:
            check(!parsed.uuid && !parsed.timestamp && parsed.message == line);
            break;
        case LineKind::Timestamped:
            check(line.substr(0, 4).find_first_not_of("0123456789") == std::string_view::npos);
            break;
    }
    // Columns come in line order: UUID (where it opens the line), timestamp, message.
    if (parsed.timestamp)
        check(parsed.timestamp->data() < parsed.message.data() || parsed.message.empty());

    // The probes look at any position, the end included.
    for (std::size_t pos = 0; pos <= line.size() && pos < 512; ++pos) {
        const bool uuid = tessly::core::uuid_at(line, pos);
        check(!uuid || pos + 36 < line.size());
        const bool year = tessly::core::year_at(line, pos);
        check(!year || pos + 5 <= line.size());
        const bool stamp = tessly::core::timestamp_at(line, pos);
        check(!stamp || (year && pos + 27 < line.size()));
    }
    return 0;
}
