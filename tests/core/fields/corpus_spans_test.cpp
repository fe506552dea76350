// The span finder and the SDP summary over every entry of the real logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/entry/entry_stream.h"
#include "core/fields/field_span.h"
#include "core/line_source.h"
#include "core/sdp/sdp_summary.h"
#include "support/span_order.h"

namespace tessly::core {
namespace {

// Wraps collect_entry_spans, which appends to `out` and reads and updates `memo`, so that its
// result can be compared with entry_spans.
std::vector<FieldSpan> collected_spans(const LogEntry& entry, SpanMemo& memo) {
    std::vector<FieldSpan> out;
    collect_entry_spans(entry, out, memo);
    return out;
}

using tessly::testing::in_full_order;

TEST(CorpusSpans, EveryEntryOfTheRealLogs) {
    namespace fs = std::filesystem;
    // The test is skipped, not failed, when the corpus directory is absent.
    if (!fs::is_directory(TESSLY_CORPUS)) GTEST_SKIP() << "corpus missing";
    std::size_t entries = 0, spans = 0, sdp_blocks = 0, summarised = 0;
    // One counter per span kind, indexed by the kind's integer value. The final loop requires
    // every one of the eight to be seen.
    std::array<std::size_t, 8> per_kind{};
    for (const auto& file : fs::directory_iterator(TESSLY_CORPUS)) {
        if (file.path().extension() != ".log") continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EntryStream stream(
            std::make_unique<MemoryLineSource>(MemoryLineSource::from_text(text.str())));
        // One memo per file, shared by all of that file's entries, so memo hits happen across
        // entries as they would in a real read.
        SpanMemo memo;
        while (auto entry = stream.next()) {
            ++entries;
            auto found = entry_spans(*entry);
            spans += found.size();
            // Both lists are put into in_full_order's order, so only the set of spans has to
            // match, not the order in which they were produced.
            ASSERT_EQ(in_full_order(collected_spans(*entry, memo)), in_full_order(found))
                << file.path() << " line " << entry->line_number;
            for (const FieldSpan& s : found) ++per_kind[static_cast<std::size_t>(s.kind)];
            for (const FieldSpan& s : found) {
                // A span with an origin is offset into that attached line; otherwise it is offset
                // into the message. Its end must lie within that text.
                std::size_t size =
                    s.origin ? entry->attached.line(*s.origin).size() : entry->message.size();
                ASSERT_LT(s.start, s.end) << file.path();
                ASSERT_LE(s.end, size) << file.path();
            }
            if (entry->block && std::holds_alternative<SdpBlock>(*entry->block)) {
                // Markers such as "Processing updated SDP" come without a body.
                const auto& block = std::get<SdpBlock>(*entry->block);
                if (block.lines.empty()) continue;
                ++sdp_blocks;
                std::string joined;
                for (const auto& l : block.lines) joined += l + "\n";
                std::string error;
                auto summary = summarize_sdp(joined, &error);
                // summarize_sdp on the joined lines and parse_sdp_block on the block must accept
                // and reject the same blocks.
                EXPECT_EQ(summary.has_value(), parse_sdp_block(block).has_value());
                if (summary) {
                    ++summarised;
                } else {
                    ADD_FAILURE() << file.path() << " line " << entry->line_number << ": " << error;
                }
            }
        }
    }
    // These thresholds require a large corpus. A stream that stopped early or found few spans
    // fails here rather than passing on little data.
    EXPECT_GT(entries, 50000u);
    EXPECT_GT(spans, entries / 2);
    // The real logs hold every kind of call data.
    for (std::size_t k = 0; k < per_kind.size(); ++k) {
        EXPECT_GT(per_kind[k], 0u) << span_kind_name(static_cast<SpanKind>(k));
    }
    EXPECT_GT(sdp_blocks, 400u);
    EXPECT_EQ(summarised, sdp_blocks);
}

}  // namespace
}  // namespace tessly::core
