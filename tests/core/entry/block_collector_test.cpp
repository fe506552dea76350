/*
 * Tests the collector that turns a classified primary message and its attached lines into one
 * structured block (CHANNEL_DATA fields and variables, SDP lines or a codec negotiation) plus
 * warnings. The collect helper drives it in the order the collector needs: begin_block with the
 * classification, then for each line an optional note_cut followed by feed_line, then
 * finish_block, after which the collector must be Idle again. Warnings from each stage are turned
 * into text with display and kept in the order they were raised, so tests can compare them as a
 * list. The last test checks how warnings quote a line, cutting it at 80 bytes without splitting a
 * multi-byte character.
 */
#include "core/entry/block_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/classify.h"

namespace tessly::core {
namespace {

// Outcome of one collect run: the block finish_block produced, if any, and the display text of
// every warning from begin, feed and finish, in that order.
struct Fed {
    std::optional<AttachedBlock> block;
    std::vector<std::string> warnings;
};

// Runs a collector over a primary message and attached lines ("|" before a line marks a cut of
// the previous piece; "@" marks a line that carried the entry's UUID prefix).
Fed collect(std::string_view primary, const std::vector<std::string>& lines) {
    Fed fed;
    // Each collector call returns an optional warning, and only a present one is recorded, so a
    // clean run leaves the list empty.
    auto add = [&fed](std::optional<EntryWarning> w) {
        if (w) fed.warnings.push_back(display(*w));
    };
    BlockStart start = begin_block(classify(primary), primary);
    add(start.warning);
    for (std::string_view line : lines) {
        // note_cut runs before the line after the cut is fed, so an open multi-line value is
        // flagged or closed before that line is read.
        if (line.starts_with('|')) {
            add(note_cut(start.collector));
            line.remove_prefix(1);
        }
        // The "|" is stripped first, so "|@text" is a line after a cut that also carried the UUID
        // prefix.
        const bool prefixed = line.starts_with('@');
        if (prefixed) line.remove_prefix(1);
        add(feed_line(start.collector, line, prefixed));
    }
    // finish_block closes whatever is still open, such as an unclosed variable, and its warnings
    // land after all per-line ones.
    FinishedBlock done = finish_block(start.collector);
    for (const auto& w : done.warnings) fed.warnings.push_back(display(w));
    fed.block = std::move(done.block);
    // Whatever the input, finishing must bring the collector back to Idle.
    EXPECT_TRUE(std::holds_alternative<BlockCollector::Idle>(start.collector.state));
    return fed;
}

// On a missing or different block this records a failure and returns an empty block, so the
// caller's comparisons fail normally instead of std::get throwing.
ChannelDataBlock channel_data(const Fed& fed) {
    if (!fed.block || !std::holds_alternative<ChannelDataBlock>(*fed.block)) {
        ADD_FAILURE() << "no CHANNEL_DATA block";
        return {};
    }
    return std::get<ChannelDataBlock>(*fed.block);
}

TEST(BlockCollector, SortsFieldsAndVariables) {
    // Names beginning "variable_" go to variables and all others to fields, each in input order. A
    // field whose "[" is never closed ("Empty-Field: [") takes an empty value without swallowing
    // the next line, and "x: " with nothing after the separator also yields an empty field.
    const Fed fed =
        collect("CHANNEL_DATA:", {"Channel-State: [CS_EXECUTE]", "variable_sip_from_user: [1000]",
                                  "Direction: [inbound]", "Empty-Field: [", "x: "});
    const ChannelDataBlock block = channel_data(fed);
    EXPECT_EQ(block.fields, (std::vector<NameValue>{{"Channel-State", "CS_EXECUTE"},
                                                    {"Direction", "inbound"},
                                                    {"Empty-Field", ""},
                                                    {"x", ""}}));
    EXPECT_EQ(block.variables, (std::vector<NameValue>{{"variable_sip_from_user", "1000"}}));
    EXPECT_TRUE(fed.warnings.empty());
}

TEST(BlockCollector, JoinsMultiLineVariables) {
    // A variable whose "[" is not closed on its line takes the following lines, joined with "\n",
    // until one ends in "]", which is dropped: "a", "b", "c]" becomes "a\nb\nc".
    Fed fed = collect("CHANNEL_DATA:", {"variable_foo: [a", "b", "c]", "variable_x: [y]"});
    EXPECT_EQ(channel_data(fed).variables,
              (std::vector<NameValue>{{"variable_foo", "a\nb\nc"}, {"variable_x", "y"}}));
    EXPECT_TRUE(fed.warnings.empty());

    // When the lines run out with the variable still open, the value gathered so far is kept and
    // finish_block warns once with its name.
    fed = collect("CHANNEL_DATA:", {"variable_foo: [a", "b"});
    EXPECT_EQ(channel_data(fed).variables, (std::vector<NameValue>{{"variable_foo", "a\nb"}}));
    EXPECT_EQ(fed.warnings,
              (std::vector<std::string>{"unclosed multi-line variable: variable_foo"}));

    // A value that is only "]" on its last line (FreeSWITCH's switch_r_sdp dumps end that way).
    fed = collect("CHANNEL_DATA:", {"variable_switch_r_sdp: [v=0", "", "]"});
    EXPECT_EQ(channel_data(fed).variables,
              (std::vector<NameValue>{{"variable_switch_r_sdp", "v=0\n\n"}}));
}

TEST(BlockCollector, FieldAfterACutClosesTheVariable) {
    // After a cut a line that parses as a field closes the open variable instead of joining it;
    // note_cut raises the cut warning first, and "x", fed after a second cut with nothing open, is
    // reported as a fragment.
    Fed fed = collect("CHANNEL_DATA:", {"variable_foo: [a", "|Caller-Caller-ID-Name: [Bob]", "|x"});
    ChannelDataBlock block = channel_data(fed);
    EXPECT_EQ(block.variables, (std::vector<NameValue>{{"variable_foo", "a"}}));
    EXPECT_EQ(block.fields, (std::vector<NameValue>{{"Caller-Caller-ID-Name", "Bob"}}));
    EXPECT_EQ(fed.warnings,
              (std::vector<std::string>{
                  "multi-line variable cut by the log buffer: variable_foo",
                  "CHANNEL_DATA line is neither a field nor a variable, possibly a fragment left "
                  "by a cut: x"}));

    // Without the cut the field line is part of the value.
    fed = collect("CHANNEL_DATA:", {"variable_foo: [a", "Caller-Caller-ID-Name: [Bob]"});
    EXPECT_EQ(channel_data(fed).variables,
              (std::vector<NameValue>{{"variable_foo", "a\nCaller-Caller-ID-Name: [Bob"}}));
    EXPECT_TRUE(channel_data(fed).fields.empty());

    // A variable cut and never closed is reported once.
    fed = collect("CHANNEL_DATA:", {"variable_foo: [a", "|b", "|c"});
    EXPECT_EQ(channel_data(fed).variables, (std::vector<NameValue>{{"variable_foo", "a\nb\nc"}}));
    EXPECT_EQ(
        fed.warnings,
        (std::vector<std::string>{"multi-line variable cut by the log buffer: variable_foo"}));
}

TEST(BlockCollector, ReportsFragments) {
    // Three fragments: no separator at all, a name holding a space, and an empty name; each gives
    // one warning, and the middle one quotes its whole line.
    const Fed fed = collect("CHANNEL_DATA:", {"no separator here", "two words: [x]", ": [x]"});
    EXPECT_EQ(fed.warnings.size(), 3u);
    EXPECT_EQ(fed.warnings[1],
              "CHANNEL_DATA line is neither a field nor a variable, possibly a fragment left by a "
              "cut: two words: [x]");
}

TEST(BlockCollector, StartsSdpFromMarkersAndV0) {
    // A line carrying the UUID prefix and holding "v=0" opens an SDP block of unknown direction;
    // lines are stored as fed, spaces kept, and the block goes on through unprefixed and blank
    // lines.
    Fed fed = collect("some message", {"@ v=0 ", "@o=- 1 2 IN IP4 10.0.0.1", "", "s=-"});
    ASSERT_TRUE(fed.block);
    EXPECT_EQ(std::get<SdpBlock>(*fed.block),
              (SdpBlock{SdpDirection::Unknown, {" v=0 ", "o=- 1 2 IN IP4 10.0.0.1", "", "s=-"}}));

    // Without the UUID prefix a v=0 line is only stored by the entry.
    fed = collect("some message", {"v=0", "o=-"});
    EXPECT_FALSE(fed.block);

    // A "Remote SDP:" marker line sets the direction, and only the lines from the following "v=0"
    // on are stored; the marker and the "x" before it are not.
    fed = collect("some message", {"x", "Remote SDP:", "v=0", "", "m=audio 1 RTP/AVP 0"});
    EXPECT_EQ(std::get<SdpBlock>(*fed.block),
              (SdpBlock{SdpDirection::Remote, {"v=0", "", "m=audio 1 RTP/AVP 0"}}));

    // The marker may be the primary message itself, with the SDP starting on the first attached
    // line.
    fed = collect("Local SDP:", {"v=0"});
    EXPECT_EQ(std::get<SdpBlock>(*fed.block), (SdpBlock{SdpDirection::Local, {"v=0"}}));
}

TEST(BlockCollector, CollectsCodecNegotiation) {
    // The primary "Codec Compare [offered]/[local]" line opens a negotiation block and counts as
    // its one comparison. Later records go through feed_codec_line: "is saved as a match" adds to
    // matches, "was not saved" is accepted without adding anything, and a token of five
    // colon-separated fields instead of six is rejected with that count in the reason and adds no
    // comparison.
    BlockStart start = begin_block(
        classify("Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]"),
        "Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]");
    EXPECT_FALSE(start.warning);
    EXPECT_FALSE(feed_codec_line(
        start.collector, "Audio Codec Compare [PCMU:0:8000:20:64000:1] is saved as a match"));
    EXPECT_FALSE(feed_codec_line(start.collector,
                                 "Audio Codec Compare [G722:9:8000:20:64000:1] was not saved"));
    auto warning =
        feed_codec_line(start.collector, "Audio Codec Compare [PCMU:0:8000:20:64000]/[x]");
    ASSERT_TRUE(warning);
    EXPECT_EQ(display(*warning),
              "unrecognized codec negotiation line (5 fields is not a audio codec token): Audio "
              "Codec Compare [PCMU:0:8000:20:64000]/[x]");
    // A plain continuation line fed into a codec negotiation is unexpected and only produces a
    // warning.
    warning = feed_line(start.collector, "sdp junk", false);
    EXPECT_EQ(display(*warning), "unexpected codec negotiation continuation: sdp junk");

    const FinishedBlock done = finish_block(start.collector);
    const auto& block = std::get<CodecNegotiationBlock>(*done.block);
    EXPECT_EQ(block.comparisons.size(), 1u);
    ASSERT_EQ(block.matches.size(), 1u);
    // The six token fields 0, 8000, 20, 64000 and 1 are shown with their units after the codec
    // name and payload number.
    EXPECT_EQ(display(block.matches[0]), "PCMU:0 8000Hz 20ms 64000b 1ch");
    EXPECT_TRUE(block.near_matches.empty());

    // A bad primary codec line warns from begin_block, without a reason when no token was read.
    start = begin_block(classify("Video Codec Compare junk"), "Video Codec Compare junk");
    ASSERT_TRUE(start.warning);
    EXPECT_EQ(display(*start.warning),
              "unrecognized codec negotiation line: Video Codec Compare junk");
}

TEST(EntryWarning, QuotesLinesCutAtACharacterBoundary) {
    // Warning quotes are capped at 80 bytes: 100 "a" characters come out as 80.
    const std::string ascii(100, 'a');
    EXPECT_EQ(EntryWarning::channel_data_fragment(ascii).text, std::string(80, 'a'));
    // "é" is two bytes; placed at bytes 79 and 80 it is left out whole.
    const std::string wide = std::string(79, 'a') + "\xc3\xa9" + "tail";
    // A cut at byte 80 would split the two-byte character at 79 and 80, so the whole character is
    // dropped and 79 bytes remain.
    EXPECT_EQ(EntryWarning::unexpected_codec_continuation(wide).text, std::string(79, 'a'));
    // A string exactly at the limit is returned whole.
    EXPECT_EQ(cut_at_char_boundary(std::string(80, 'a'), 80).size(), 80u);
    EXPECT_EQ(display(EntryWarning::unreadable_value(UnreadableKind::HangupCause, "BOGUS")),
              "unreadable hangup cause: BOGUS");
    EXPECT_EQ(display(EntryWarning::record_cut()),
              "record cut by mod_logfile's 2048-byte write buffer");
}

}  // namespace
}  // namespace tessly::core
