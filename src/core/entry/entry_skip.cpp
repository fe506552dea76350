#include "core/entry/entry_skip.h"

#include <cstring>

#include "core/entry/entry_skimmer.h"
#include "core/entry/record_rules.h"
#include "core/line.h"
#include "core/message/classify.h"

namespace tessly::core {

namespace {

constexpr std::size_t kAttachedLines = 10000;

// Whether the record `line` continues the open entry, a codec negotiation of media `codec`:
// the stream's rule for the "Codec Compare" records of one channel and media. When it begins
// an entry instead, `begun` tells whether that one is a negotiation, and of which media.
bool codec_continues(const LogLine& line, std::optional<MediaKind> codec,
                     std::optional<std::string_view> uuid, std::optional<MediaKind>& begun) {
    // Only these records are classified: the others begin an entry of another kind.
    if (!is_codec_compare(line.message)) return false;
    const MessageKind kind = classify(line.message);
    const auto* negotiation = kind.get<CodecNegotiationPayload>();
    if (negotiation == nullptr) return false;
    const bool same_channel = line.uuid ? uuid && *uuid == *line.uuid : !uuid;
    if (codec && same_channel && negotiation->media == *codec) return true;
    begun = negotiation->media;
    return false;
}

}  // namespace

SkipPlan plan_skip(std::string_view run, std::size_t hit, const SkipStart& start,
                   RecordSplitter& splitter, const EntryGate* ruler) {
    splitter.set_state(start.splitter);
    // The pass up to the last entry start met so far: nothing yet.
    SkipPlan plan;
    plan.splitter = start.splitter;

    bool open = start.skimming;
    bool ruled_out = start.skimming && start.ruled_out;  // the open entry's
    std::optional<std::string_view> uuid = start.uuid;
    std::optional<MediaKind> codec;  // the open entry is a codec negotiation of this media
    std::size_t held = start.held_bytes;
    std::size_t attached = 0;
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
        std::optional<MediaKind> next_codec;
        switch (parsed.kind) {
            case LineKind::UuidPrefixed:
                begins = !continues_channel_record(parsed, open ? uuid : std::nullopt);
                break;
            case LineKind::Plain:
            case LineKind::Blank:
                must_see = must_see || !open;  // an orphan or a leading blank line
                break;
            case LineKind::Full:
            case LineKind::Timestamped:
            case LineKind::UuidAfterJunk:
                begins = !codec_continues(parsed, open ? codec : std::nullopt, uuid, next_codec);
                break;
        }
        if (begins && !glued) {
            plan.bytes = pos;
            plan.lines = lines;
            plan.entries = entries;
            plan.splitter = before;
            plan.last_timestamp = last_timestamp;
        }
        const bool entry_ruled_out =
            begins ? ruler != nullptr && ruler->rules_out(parsed) : open && ruled_out;
        held = begins ? line.size() : held + line.size();
        attached = begins ? 0 : attached + 1;
        // An entry this large is left to the stream: it builds a skimmed one past the limit,
        // and caps the lines it stores. One ruled out is only counted, however large.
        if (!begins && !entry_ruled_out &&
            (held > EntrySkimmer::kSkimLimit || attached > kAttachedLines))
            must_see = true;
        if (must_see || (!entry_ruled_out && hit != std::string_view::npos && hit <= end)) {
            plan.read_one_by_one = lines + 1 - plan.lines;
            return plan;
        }
        if (begins) {
            ++entries;
            open = true;
            ruled_out = entry_ruled_out;
            uuid = parsed.uuid && !parsed.uuid->empty() ? parsed.uuid : std::nullopt;
            codec = next_codec;
            if (parsed.timestamp) last_timestamp = parsed.timestamp;
        }
        ++lines;
        pos = end + 1;
    }
    if (plan.bytes == 0) plan.read_one_by_one = lines;
    return plan;
}

}  // namespace tessly::core
