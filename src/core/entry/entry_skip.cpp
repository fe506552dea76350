#include "core/entry/entry_skip.h"

#include <cstring>

#include "core/entry/entry_skimmer.h"
#include "core/line.h"

namespace tessly::core {

namespace {

// A codec negotiation takes in the later records of its channel, so the stream builds it.
bool codec_compare(std::string_view message) {
    return message.starts_with("Audio Codec Compare ") ||
           message.starts_with("Video Codec Compare ");
}

}  // namespace

SkipPlan plan_skip(std::string_view run, std::size_t hit, const SkipStart& start,
                   RecordSplitter& splitter) {
    splitter.set_state(start.splitter);
    // The pass up to the last entry start met so far: nothing yet.
    SkipPlan plan;
    plan.splitter = start.splitter;

    bool open = start.skimming;
    std::optional<std::string_view> uuid = start.uuid;
    std::size_t held = start.held_bytes;
    std::uint64_t lines = 0;
    std::uint64_t entries = 0;
    std::optional<std::string_view> last_timestamp;
    std::size_t pos = 0;
    while (pos < run.size()) {
        const char* first = run.data() + pos;
        const auto* lf = static_cast<const char*>(std::memchr(first, '\n', run.size() - pos));
        if (lf == nullptr) break;  // not a whole line
        const std::size_t end = static_cast<std::size_t>(lf - run.data());
        std::string_view line(first, end - pos);
        const std::uint64_t raw = line.size() + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const RecordSplitter::State before = splitter.state();
        const LogLine parsed = parse_line(line);
        const std::vector<RecordPiece>& pieces = splitter.split(line, raw, parsed.kind);
        const bool glued = pieces.size() > 1 || pieces.front().truncated;
        bool must_see = glued;
        bool begins = false;
        switch (parsed.kind) {
            case LineKind::UuidPrefixed:
                // The stream's rule: another channel's UUID or an EXECUTE line begins a record.
                begins = !open || !uuid || *uuid != *parsed.uuid ||
                         parsed.message.starts_with("EXECUTE ");
                break;
            case LineKind::Plain:
            case LineKind::Blank:
                must_see = must_see || !open;  // an orphan or a leading blank line
                break;
            case LineKind::Full:
            case LineKind::Timestamped:
            case LineKind::UuidAfterJunk:
                begins = true;
                must_see = must_see || codec_compare(parsed.message);
                break;
        }
        if (begins && !glued) {
            plan.bytes = pos;
            plan.lines = lines;
            plan.entries = entries;
            plan.splitter = before;
            plan.last_timestamp = last_timestamp;
        }
        held = begins ? line.size() : held + line.size();
        if (!begins && held > EntrySkimmer::kSkimLimit) must_see = true;
        if (must_see || (hit != std::string_view::npos && hit <= end)) {
            plan.read_one_by_one = lines + 1 - plan.lines;
            return plan;
        }
        if (begins) {
            ++entries;
            open = true;
            uuid = parsed.uuid && !parsed.uuid->empty() ? parsed.uuid : std::nullopt;
        }
        if (parsed.timestamp) last_timestamp = parsed.timestamp;
        ++lines;
        pos = end + 1;
    }
    if (plan.bytes == 0) plan.read_one_by_one = lines;
    return plan;
}

}  // namespace tessly::core
