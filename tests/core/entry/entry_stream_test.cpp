/*
 * Tests EntryStream, which pulls physical lines from a LineSource and groups them into LogEntry
 * values. A full or timestamped line, a line of another channel, or an EXECUTE line opens an
 * entry, and later lines attach to it until the next opener; entries without a timestamp of their
 * own inherit the last one seen. Along the way the stream splits records glued at the log writer's
 * 2047-byte cut, marks cut lines, runs the block collector over attached lines, caps the stored
 * attached lines and keeps counters and a list of orphan lines. SourceChain joins several sources
 * with a boundary between them, so each file starts afresh and line numbers map back to their
 * file.
 */
#include "core/entry/entry_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/entry/source_chain.h"

namespace tessly::core {
namespace {

const std::string kU1 = "5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e";
const std::string kU2 = "0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f";
const std::string kTs1 = "2024-03-01 10:00:00.123456";
const std::string kTs2 = "2024-03-01 10:00:01.000000";

std::string full(const std::string& uuid, const std::string& ts, const std::string& message) {
    return uuid + " " + ts + " [DEBUG] sofia.c:100 " + message;
}
std::string timestamped(const std::string& ts, const std::string& message) {
    return ts + " [INFO] switch_core.c:1 " + message;
}
// A full line padded with "a" to exactly `length` bytes.
std::string full_of_length(const std::string& uuid, std::size_t length) {
    // The padding goes into the message, so its size is length minus the prefix size.
    std::string line = full(uuid, kTs1, "");
    line.resize(length, 'a');
    return line;
}

std::vector<LogEntry> read_all(EntryStream& stream) {
    std::vector<LogEntry> entries;
    while (auto entry = stream.next()) entries.push_back(std::move(*entry));
    return entries;
}

std::vector<LogEntry> read_lines(std::vector<std::string> lines,
                                 StreamCounters* counters = nullptr) {
    EntryStream stream(std::make_unique<MemoryLineSource>(std::move(lines)));
    auto entries = read_all(stream);
    // Counters are copied only after draining, so they include the final entry.
    if (counters) *counters = stream.counters();
    return entries;
}

std::vector<std::string> warning_texts(const LogEntry& entry) {
    std::vector<std::string> out;
    for (const auto& w : entry.warnings) out.push_back(display(w));
    return out;
}

const std::string kRecordCut = "record cut by mod_logfile's 2048-byte write buffer";

TEST(EntryStream, GroupsLinesIntoEntries) {
    StreamCounters counters;
    const auto entries = read_lines(
        {
            full(kU1, kTs1, "CHANNEL_DATA:"),
            "Channel-State: [CS_EXECUTE]",
            kU1 + " variable_sip_from_user: [1000]",
            "",
            kU1 + " EXECUTE [depth=0] sofia/internal/1000 answer()",
            kU2 + " Dialplan: sofia/internal/1001 parsing",
            timestamped(kTs2, "Loaded module"),
        },
        &counters);
    ASSERT_EQ(entries.size(), 4u);

    const LogEntry& data = entries[0];
    EXPECT_EQ(data.line_number, 1u);
    EXPECT_EQ(data.kind, LineKind::Full);
    EXPECT_EQ(data.uuid, kU1);
    EXPECT_EQ(data.timestamp, kTs1);
    EXPECT_EQ(data.level, Level::Debug);
    EXPECT_EQ(data.source, "sofia.c:100");
    EXPECT_EQ(data.classification.category(), Category::ChannelData);
    // attached keeps the raw lines, UUID prefix and blank line included, while the block holds the
    // parsed names and values.
    ASSERT_EQ(data.attached.size(), 3u);
    EXPECT_EQ(data.attached[1], kU1 + " variable_sip_from_user: [1000]");
    EXPECT_EQ(data.attached[2], "");
    EXPECT_EQ(std::get<ChannelDataBlock>(*data.block),
              (ChannelDataBlock{{{"Channel-State", "CS_EXECUTE"}},
                                {{"variable_sip_from_user", "1000"}}}));

    // EXECUTE opens an entry even with the same UUID; another UUID opens one too. Both carry
    // the last timestamp.
    EXPECT_EQ(entries[1].line_number, 5u);
    EXPECT_EQ(entries[1].kind, LineKind::UuidPrefixed);
    EXPECT_EQ(entries[1].timestamp, kTs1);
    EXPECT_EQ(entries[1].classification.category(), Category::Execute);
    EXPECT_EQ(entries[2].uuid, kU2);
    EXPECT_EQ(entries[2].timestamp, kTs1);
    EXPECT_EQ(entries[3].uuid, std::nullopt);
    EXPECT_EQ(entries[3].timestamp, kTs2);

    // All seven lines are read and all land in entries; none of the other counters move.
    EXPECT_EQ(counters, (StreamCounters{7, 0, 7, 0, 0, 0}));
}

TEST(EntryStream, LeadingContinuationLinesAreOrphans) {
    EntryStream stream(std::make_unique<MemoryLineSource>(std::vector<std::string>{
                           "", "  \t", "v=0", "o=- 1 1 IN IP4 10.0.0.1", full(kU1, kTs1, "x")}),
                       true);
    const auto entries = read_all(stream);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].line_number, 3u);
    EXPECT_EQ(entries[0].kind, LineKind::Plain);
    EXPECT_EQ(entries[0].uuid, std::nullopt);
    EXPECT_EQ(entries[0].timestamp, "");
    EXPECT_EQ(entries[0].attached.size(), 1u);
    EXPECT_EQ(stream.counters().orphan_lines, 1u);
    EXPECT_EQ(stream.counters().leading_blank_lines, 2u);
    EXPECT_EQ(stream.unclassified_lines(),
              (std::vector<UnclassifiedLine>{{3, "v=0", UnclassifiedKind::OrphanContinuation}}));
}

TEST(EntryStream, CodecRecordsOfOneChannelFormOneBlock) {
    // The second record of the same channel joins the open audio negotiation and "stray" attaches
    // to it with a warning, giving two attached lines; the Video record starts another entry
    // despite the same UUID, and the other channel's record a third.
    const auto entries = read_lines({
        full(kU1, kTs1, "Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]"),
        full(kU1, kTs1, "Audio Codec Compare [PCMU:0:8000:20:64000:1] is saved as a match"),
        "stray",
        full(kU1, kTs1, "Video Codec Compare [H264:102]/[VP8:96]"),
        full(kU2, kTs1, "Video Codec Compare [VP8:96] is saved as a near-match"),
    });
    ASSERT_EQ(entries.size(), 3u);
    const auto& audio = std::get<CodecNegotiationBlock>(*entries[0].block);
    EXPECT_EQ(audio.comparisons.size(), 1u);
    EXPECT_EQ(audio.matches.size(), 1u);
    EXPECT_EQ(entries[0].attached.size(), 2u);
    EXPECT_EQ(warning_texts(entries[0]),
              (std::vector<std::string>{"unexpected codec negotiation continuation: stray"}));
    EXPECT_EQ(std::get<CodecNegotiationBlock>(*entries[1].block).media, MediaKind::Video);
    EXPECT_EQ(std::get<CodecNegotiationBlock>(*entries[2].block).near_matches.size(), 1u);
}

// A record longer than mod_logfile's buffer is cut at its 2047th byte and the next record is
// glued there; FreeSWITCH's position varies by up to two bytes.
TEST(EntryStream, SplitsRecordsGluedAtTheCut) {
    const std::string glued = kU2 + " EXECUTE [depth=0] sofia/x answer()";
    struct Case {
        std::size_t cut_at;
        std::size_t entries;
    };
    // The cut is recognised at 2047, 2048 and 2049 bytes; at 2046 or 2050 the glued text stays in
    // one entry.
    for (const Case c :
         {Case{2046, 1}, Case{2047, 2}, Case{2048, 2}, Case{2049, 2}, Case{2050, 1}}) {
        StreamCounters counters;
        const auto entries = read_lines({full_of_length(kU1, c.cut_at) + glued}, &counters);
        ASSERT_EQ(entries.size(), c.entries) << c.cut_at;
        if (c.entries == 2) {
            // The first entry's message holds only what precedes the cut.
            EXPECT_EQ(entries[0].message.size(), c.cut_at - full(kU1, kTs1, "").size());
            EXPECT_EQ(warning_texts(entries[0]), (std::vector<std::string>{kRecordCut}));
            // nullopt marks the entry's first line as cut, whereas a number indexes its attached
            // lines.
            EXPECT_EQ(entries[0].cut_lines,
                      (std::vector<std::optional<std::uint32_t>>{std::nullopt}));
            EXPECT_EQ(entries[1].uuid, kU2);
            // The glued record keeps the physical line's number.
            EXPECT_EQ(entries[1].line_number, 1u);
            EXPECT_EQ(entries[1].classification.category(), Category::Execute);
            EXPECT_TRUE(entries[1].warnings.empty());
            EXPECT_EQ(counters.split_pieces, 1u);
        } else {
            // The cut was expected on this line and did not come: the line is marked cut.
            EXPECT_EQ(entries[0].cut_lines.size(), 1u) << c.cut_at;
        }
    }
}

TEST(EntryStream, SplitsGluedTimestampedRecordsAnywhere) {
    const std::string first = timestamped(kTs1, "hello ");
    const std::string second = timestamped(kTs2, "world");
    // A timestamped record glued on is split off at any position, not only at the cut, and neither
    // side gets a warning.
    auto entries = read_lines({first + second});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "hello ");
    EXPECT_TRUE(entries[0].warnings.empty());
    EXPECT_EQ(entries[1].timestamp, kTs2);
    EXPECT_EQ(entries[1].message, "world");

    // A UUID and blank right before the glued timestamp belong to the glued record.
    entries = read_lines({first + full(kU2, kTs2, "world")});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "hello ");
    EXPECT_EQ(entries[1].uuid, kU2);
    EXPECT_EQ(entries[1].kind, LineKind::Full);

    // Inside a full line's own prefix nothing is searched: its timestamp is not a glued record.
    entries = read_lines({full(kU1, kTs1, "a") + full(kU2, kTs2, "b") + timestamped(kTs1, "c")});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "a");
    EXPECT_EQ(entries[1].message, "b");
    EXPECT_EQ(entries[2].message, "c");
}

TEST(EntryStream, CarriesTheCutOverContinuationLines) {
    // The record's first line takes 1000 bytes and its line feed; the cut comes 1046 bytes into
    // the next physical line. A carriage return counts as written.
    const std::string first = full_of_length(kU1, 1000);
    const std::string glued = kU2 + " EXECUTE [depth=0] sofia/x answer()";
    struct Case {
        std::string first_line;
        std::size_t pad;
        std::size_t entries;
    };
    for (const Case& c : {Case{first, 1046, 2}, Case{first + "\r", 1045, 2},
                          Case{first + "\r", 1048, 1}, Case{first, 1049, 1}}) {
        const auto entries = read_lines({c.first_line, std::string(c.pad, 'b') + glued});
        ASSERT_EQ(entries.size(), c.entries) << c.pad;
        // The carriage return counts toward the cut but is removed from the message.
        EXPECT_EQ(entries[0].message.size(), 1000 - full(kU1, kTs1, "").size()) << "CR removed";
        // After a split the attached line holds only the padding; without one it also holds the
        // glued text.
        EXPECT_EQ(entries[0].attached[0].size(), c.entries == 2 ? c.pad : c.pad + glued.size());
        if (c.entries == 2) {
            EXPECT_EQ(entries[0].cut_lines, (std::vector<std::optional<std::uint32_t>>{0u}));
            EXPECT_EQ(warning_texts(entries[0]), (std::vector<std::string>{kRecordCut}));
        }
    }
}

TEST(EntryStream, ALineEndingAtTheCutIsMarkedCut) {
    // With S the first line's size, the second line is 15 + (2047 - S - 1 - 15) = 2046 - S bytes,
    // so S, its line feed and this line end exactly at byte 2047.
    const auto entries = read_lines({
        full(kU1, kTs1, "CHANNEL_DATA:"),
        "variable_big: [" +
            std::string(2047 - full(kU1, kTs1, "CHANNEL_DATA:").size() - 1 - 15, 'x'),
        "tail of the value]",
        "Caller-Caller-ID-Name: [Bob]",
    });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].cut_lines, (std::vector<std::optional<std::uint32_t>>{0u}));
    EXPECT_EQ(warning_texts(entries[0]),
              (std::vector<std::string>{
                  kRecordCut, "multi-line variable cut by the log buffer: variable_big"}));
    // After the cut the field line still closes the variable.
    const auto& block = std::get<ChannelDataBlock>(*entries[0].block);
    EXPECT_EQ(block.fields.size(), 1u);
    EXPECT_EQ(block.variables.size(), 1u);
}

TEST(EntryStream, RefusesLinesWhenTheAttachedStoreIsFull) {
    // The third argument caps the attached store: the first two continuation lines are kept, the
    // third is refused, and the refusal becomes a warning and a count while the entry still comes
    // out.
    EntryStream stream(std::make_unique<MemoryLineSource>(std::vector<std::string>{
                           full(kU1, kTs1, "x"), "12345678", "abc", "zzz"}),
                       false, 10);
    const auto entries = read_all(stream);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].attached.size(), 2u);
    EXPECT_EQ(warning_texts(entries[0]),
              (std::vector<std::string>{"entry's attached lines full, dropped: zzz"}));
    EXPECT_EQ(stream.counters().dropped_attached, 1u);
}

TEST(EntryStream, HandsOutTheOpenEntryWhenTheFollowerIsIdle) {
    MemoryLineSource source;
    // Each idle marker tells the stream no more input is there for now, so it hands out the open
    // entry instead of waiting.
    source.add_line(full(kU1, kTs1, "first")).add_idle().add_idle().add_line(kU1 + " later");
    EntryStream stream(std::make_unique<MemoryLineSource>(std::move(source)));
    auto entry = stream.next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->message, "first");
    entry = stream.next();
    ASSERT_TRUE(entry);
    // Once handed out the entry is closed, so "later", which would otherwise attach as the same
    // channel's line, starts an entry of its own.
    EXPECT_EQ(entry->message, "later");
    EXPECT_FALSE(stream.next());
}

TEST(SourceChain, KeepsFilesApartAndMapsLinesBack) {
    std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> files;
    files.emplace_back(std::make_unique<MemoryLineSource>(std::vector<std::string>{
                           full(kU1, kTs1, "CHANNEL_DATA:"), "Channel-State: [CS_EXECUTE]"}),
                       "freeswitch.log.1");
    // An empty file contributes no lines but still sits between the others in the chain.
    files.emplace_back(std::make_unique<MemoryLineSource>(), "empty.log");
    files.emplace_back(std::make_unique<MemoryLineSource>(std::vector<std::string>{
                           "Direction: [inbound]", kU1 + " more", timestamped(kTs2, "x")}),
                       "freeswitch.log");
    auto chain = std::make_unique<SourceChain>(std::move(files));
    SourceChain& view = *chain;
    EntryStream stream(std::move(chain));

    const auto entries = read_all(stream);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].attached.size(), 1u);
    // The second file starts afresh: its first line is an orphan without timestamp, and the
    // UUID-prefixed line does not join the first file's entry.
    EXPECT_EQ(entries[1].line_number, 3u);
    EXPECT_EQ(entries[1].timestamp, "");
    EXPECT_EQ(entries[2].line_number, 4u);
    EXPECT_EQ(entries[2].kind, LineKind::UuidPrefixed);
    EXPECT_EQ(entries[3].line_number, 5u);
    EXPECT_EQ(stream.counters().lines_read, 5u);
    EXPECT_EQ(stream.counters().orphan_lines, 1u);

    EXPECT_EQ(view.source_of(0), std::nullopt);
    EXPECT_EQ(view.source_of(2), (SourceRef{0, "freeswitch.log.1"}));
    EXPECT_EQ(view.source_of(3), (SourceRef{2, "freeswitch.log"}));
    // A line past the end maps to the last file.
    EXPECT_EQ(view.source_of(99), (SourceRef{2, "freeswitch.log"}));
    // The empty file's first line equals the next file's, 3, since it covers no lines.
    EXPECT_EQ(view.boundaries()->first_lines, (std::vector<std::uint64_t>{1, 3, 3}));
}

// A source whose input broke off after its lines (a damaged archive, a read error).
class BrokenSource final : public LineSource {
  public:
    explicit BrokenSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // Hands out the stored lines and then ends, with failed() becoming true once all lines are
    // taken.
    Pulled pull() override {
        return next_ < lines_.size() ? Pulled::of(lines_[next_++]) : Pulled::end();
    }
    bool failed() const override { return next_ == lines_.size(); }

  private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

TEST(SourceChain, CountsTheBrokenSources) {
    std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> files;
    files.emplace_back(std::make_unique<BrokenSource>(std::vector<std::string>{"a"}), "1.xz");
    files.emplace_back(std::make_unique<MemoryLineSource>(std::vector<std::string>{"b"}), "2");
    files.emplace_back(std::make_unique<BrokenSource>(std::vector<std::string>{}), "3");
    SourceChain chain(std::move(files));
    // Before any pull no source has reported failure.
    EXPECT_EQ(chain.failed_sources(), 0u);
    std::vector<std::string> lines;
    // A boundary follows the end of each source that another source comes after; the empty third
    // source adds nothing after its boundary.
    for (Pulled p = chain.pull(); p.status != PullStatus::End; p = chain.pull())
        lines.emplace_back(p.status == PullStatus::Boundary ? "<boundary>" : p.line);
    // Everything readable, with a boundary between the sources.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "<boundary>", "b", "<boundary>"}));
    // Both broken sources count, the empty one failing as soon as it is reached.
    EXPECT_EQ(chain.failed_sources(), 2u);
    EXPECT_TRUE(chain.failed());
}

// Log data can hold any byte: a line that is a single NUL, within an entry or first in a file,
// is a line like any other, and the files and line numbers after it stay right.
TEST(SourceChain, ANulLineIsOrdinaryData) {
    const std::string nul(1, '\0');
    std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> files;
    files.emplace_back(
        std::make_unique<MemoryLineSource>(std::vector<std::string>{
            full(kU1, kTs1, "CHANNEL_DATA:"), nul, "Channel-State: [CS_EXECUTE]", nul}),
        "freeswitch.log.1");
    files.emplace_back(std::make_unique<MemoryLineSource>(std::vector<std::string>{
                           nul, full(kU1, kTs2, "next"), timestamped(kTs2, "last")}),
                       "freeswitch.log");
    auto chain = std::make_unique<SourceChain>(std::move(files));
    SourceChain& view = *chain;
    EntryStream stream(std::move(chain));

    const auto entries = read_all(stream);
    // The NUL lines in the first file attach to its entry; the second file's leading NUL becomes
    // an orphan entry of that file.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].line_number, 1u);
    EXPECT_EQ(std::vector<std::string>(entries[0].attached.begin(), entries[0].attached.end()),
              (std::vector<std::string>{nul, "Channel-State: [CS_EXECUTE]", nul}));
    // The second file's NUL line has no entry to join: an orphan of that file.
    EXPECT_EQ(entries[1].line_number, 5u);
    EXPECT_EQ(entries[1].message, nul);
    EXPECT_EQ(entries[2].line_number, 6u);
    EXPECT_EQ(entries[2].message, "next");
    EXPECT_EQ(entries[3].line_number, 7u);
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(view.source_of(entries[i].line_number), (SourceRef{1, "freeswitch.log"})) << i;
    EXPECT_EQ(view.source_of(entries[0].line_number), (SourceRef{0, "freeswitch.log.1"}));
    EXPECT_EQ(stream.counters().lines_read, 7u);
    EXPECT_EQ(stream.counters().orphan_lines, 1u);
}

// Every line of a real FreeSWITCH log lands in an entry; orphans appear only where an excerpt
// begins in the middle of a record.
TEST(EntryStream, CorpusParsesWithoutUnexpectedOrphans) {
    namespace fs = std::filesystem;
    // TESSLY_CORPUS comes from the build, and the test is skipped when the directory is missing.
    const fs::path dir = TESSLY_CORPUS;
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    std::size_t files = 0;
    for (const auto& item : fs::directory_iterator(dir)) {
        // Only files ending in ".log" are read.
        if (item.path().extension() != ".log") continue;
        ++files;
        std::ifstream in(item.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EntryStream stream(
            std::make_unique<MemoryLineSource>(MemoryLineSource::from_text(text.str())), true);
        std::size_t entries = 0;
        while (stream.next()) ++entries;
        const StreamCounters& c = stream.counters();
        EXPECT_GT(entries, 0u) << item.path();
        // Glued records (some files have them) add pieces; nothing is lost or counted twice.
        EXPECT_EQ(c.entry_lines + c.leading_blank_lines, c.lines_read + c.split_pieces)
            << item.path();
        const std::string name = item.path().filename().string();
        for (const auto& orphan : stream.unclassified_lines()) {
            // This excerpt was pasted from the console without the UUID column and begins with
            // the EXECUTE line of the CHANNEL_DATA dump that follows.
            if (name.starts_with("12-verto-docs") && orphan.line_number == 1) continue;
            ADD_FAILURE() << name << ":" << orphan.line_number << ": " << orphan.text;
        }
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace tessly::core
