/*
 * Checks how render_entry and render_marker turn a core::LogEntry into terminal text: the column
 * layout of the entry line, the indented lines for attached text, dial strings, CHANNEL_DATA
 * fields, the session view and warnings, and how colour and control characters come out. The
 * helpers build an entry from a full log line, pin its line number and render it with colour
 * forced off, so expected strings carry no escapes. The colour cases call render_entry directly
 * with default options. Outputs are compared whole, by their tail, or by substring where only one
 * part matters.
 */
#include "app/output/entry_printer.h"

#include <gtest/gtest.h>

#include "core/message/classify.h"
#include "support/entry_builder.h"

namespace tessly::app {
namespace {

// A fixed channel UUID that full() puts before the timestamp, so it fills the UUID column and
// comes back in the rendered line.
constexpr std::string_view kUuid = "0f6d3a2e-5b8c-4d1e-9f2a-7c3b1e4d5a60";

// The line number is pinned to 42 so output with line numbers on is predictable.
core::LogEntry entry(std::string_view line, std::initializer_list<std::string_view> attached = {}) {
    core::LogEntry e = testing::make_entry(line, attached);
    e.line_number = 42;
    return e;
}

std::string render(const core::LogEntry& e, PrintOptions o = {},
                   const core::SessionView* view = nullptr) {
    // Colour is forced off whatever the caller passed; tests that check colour call render_entry
    // themselves.
    o.color = false;
    std::string out;
    render_entry(out, o, e, view);
    return out;
}

// Prefixes a message with the UUID, a date and time, an INFO level and a source location, giving a
// full line for entry() to split.
std::string full(std::string_view message) {
    return std::string(kUuid) + " 2024-03-05 14:07:09.123456 [INFO] mod_dptools.c:1 " +
           std::string(message);
}

TEST(EntryPrinter, EntryLineLayout) {
    // The date is dropped from the time, the level is lower-case and right-aligned, and the tag
    // execute(answer) names the application in the message.
    EXPECT_EQ(render(entry(full("EXECUTE [depth=0] sofia/internal/1000 answer()"))),
              "14:07:09.123456    info " + std::string(kUuid) +
                  " [execute(answer)] EXECUTE [depth=0] sofia/internal/1000 answer()\n");
    // No level, no UUID, a short timestamp.
    core::LogEntry bare;
    bare.timestamp = "2024-03-05";
    bare.message = "hello";
    bare.line_number = 42;
    // With no level or UUID each of those columns shows a dash and the tag is general; the short
    // timestamp is padded to the width of a full time.
    EXPECT_EQ(render(bare), "     2024-03-05       - - [general] hello\n");
    PrintOptions numbered;
    numbered.line_numbers = true;
    // With line numbers on, an L and the number padded to a fixed width lead the line.
    EXPECT_EQ(render(bare, numbered), "L    42      2024-03-05       - - [general] hello\n");
}

TEST(EntryPrinter, MarkersAreOneLine) {
    PrintOptions numbered;
    numbered.line_numbers = true;
    numbered.color = false;
    std::string out;
    render_marker(out, numbered, "freeswitch.log");
    // Line numbers do not change a marker: it is the rule glyph and the name.
    EXPECT_EQ(out, "── freeswitch.log\n");
    // A file name is shown with its control characters made visible.
    out.clear();
    render_marker(out, numbered, "freeswitch.log.\x1b[2J");
    // The escape byte in the name reaches the output as the two visible characters ^[.
    EXPECT_EQ(out, "── freeswitch.log.^[[2J\n");
    out.clear();
    render_marker(out, PrintOptions{}, "2024-03-05");
    // Default options have colour on, so the marker is wrapped in the dim and reset sequences.
    EXPECT_EQ(out, "\x1b[2m── 2024-03-05\x1b[0m\n");
}

TEST(EntryPrinter, AttachedLinesListedOrCounted) {
    const auto one = entry(full("CHANNEL_DATA:"), {"Channel-State: [CS_EXECUTE]"});
    // A single attached line is printed in full, indented nine spaces.
    EXPECT_NE(render(one).find("\n         Channel-State: [CS_EXECUTE]\n"), std::string::npos);
    const auto three = entry(full("some message"), {"a", "b", "c"});
    // Without blocks, several attached lines are summarised by their count.
    EXPECT_NE(render(three).find("\n         (3 attached lines)\n"), std::string::npos);
    PrintOptions blocks;
    blocks.blocks = true;
    // With blocks on, each attached line gets its own indented line.
    EXPECT_NE(render(three, blocks).find("\n         a\n         b\n         c\n"),
              std::string::npos);
}

TEST(EntryPrinter, DialplanTraceShowsTheChannelOnce) {
    // Every trace line repeats the channel name, and the first attached line also starts with a
    // UUID.
    const auto e =
        entry(full("Dialplan: sofia/internal/1000@pbx parsing [default->x] continue=false"),
              {std::string(kUuid) + " Dialplan: sofia/internal/1000@pbx Regex (PASS) [x] "
                                    "destination_number(1001) =~ /^1001$/ break=on-false",
               "Dialplan: sofia/internal/1000@pbx Action answer()"});
    PrintOptions blocks;
    blocks.blocks = true;
    const std::string out = render(e, blocks);
    // The channel is printed once on the entry line; each trace line below keeps only the text
    // after it, and the UUID prefix is dropped too.
    EXPECT_NE(out.find("[dialplan] Dialplan: sofia/internal/1000@pbx\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n         parsing [default->x] continue=false\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n         Regex (PASS) [x] destination_number(1001)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\n         Action answer()\n"), std::string::npos) << out;
}

TEST(EntryPrinter, BlocksDialStringsAndSession) {
    // A dial string with global {} and per-leg [] variables, commas between simultaneous legs and
    // a bar between failover groups.
    auto e =
        entry(full("EXECUTE [depth=0] sofia/internal/1000 bridge({ignore_early_media=true}"
                   "[presence_id=1001@pbx]user/1001@pbx,sofia/gateway/gw/1001|loopback/9)"));
    PrintOptions o;
    o.blocks = true;
    o.session = true;
    core::SessionView v;
    v.context = "default";
    v.first_destination = "1001";
    v.channel_state = core::ChannelState::CS_EXECUTE;
    v.channel_name = "sofia/internal/1000@pbx";
    // Only the conference name and the member number, 7, are expected in the session line.
    v.conference = core::ConferenceMembership{"sales", "id", std::nullopt, std::nullopt, 7};
    e.warnings.push_back(core::EntryWarning::record_cut());
    const std::string out = render(e, o, &v);
    // The dial lines split the string into its global variable and two failover groups, showing
    // presence_id as ext=1001; the session line and the warning come last.
    const std::string expected_tail =
        "         dial   ignore_early_media: true\n"
        "         dial   failover 1 of 2 (2 simultaneous)\n"
        "         dial     ext=1001 user/1001@pbx\n"
        "         dial     sofia/gateway/gw/1001\n"
        "         dial   failover 2 of 2\n"
        "         dial     loopback/9\n"
        "         session ctx=default dest=1001 state=CS_EXECUTE ch=sofia/internal/1000@pbx "
        "conf=sales member=7\n"
        "    WARN record cut by mod_logfile's 2048-byte write buffer\n";
    // Only the tail is compared, so the entry line above it goes unchecked; the size check keeps
    // substr in range.
    ASSERT_GE(out.size(), expected_tail.size());
    EXPECT_EQ(out.substr(out.size() - expected_tail.size()), expected_tail) << out;
}

TEST(EntryPrinter, ChannelDataAndCodecExpansion) {
    auto e = entry(full("CHANNEL_DATA:"), {"Channel-Name: [x]", "variable_a: [1]"});
    // With blocks on, the parsed field and variable are printed labelled field and var instead of
    // the raw attached lines.
    e.block = core::ChannelDataBlock{{{"Channel-Name", "x"}}, {{"variable_a", "1"}}};
    PrintOptions o;
    o.blocks = true;
    EXPECT_NE(
        render(e, o).find("\n         field  Channel-Name: x\n         var    variable_a: 1\n"),
        std::string::npos);
    o.blocks = false;
    // With blocks off the parsed block is not used and the two attached lines are counted.
    EXPECT_NE(render(e, o).find("(2 attached lines)"), std::string::npos);
}

TEST(EntryPrinter, ColourOffWritesNoEscapes) {
    auto e = entry(full("Regex (PASS) names " + std::string(kUuid)), {"x", "y"});
    PrintOptions o;
    o.blocks = o.session = o.line_numbers = true;
    // Every optional part is on, yet colour off writes no escape byte.
    EXPECT_EQ(render(e, o).find('\x1b'), std::string::npos);
    std::string coloured;
    render_entry(coloured, PrintOptions{}, e, nullptr);
    EXPECT_NE(coloured.find('\x1b'), std::string::npos);
}

// Log text in every part the printer expands: its control characters come out visible, and the
// palette's own sequences (here the dim of a dial-string value) stay whole. A CHANNEL_DATA value
// that ran over several log lines keeps the line feeds the entry stream joined it with.
TEST(EntryPrinter, ControlCharactersInExpansionsAreMadeVisible) {
    // The dial string's variable and presence_id carry escape and BEL bytes.
    auto e =
        entry(full("EXECUTE [depth=0] sofia/internal/1000 bridge({origination_caller_id_name="
                   "\x1b]0;x\x07}[presence_id=10\x1b"
                   "701@pbx]user/1001@pbx)"));
    // Field and variable values hold escape and DEL bytes, and the SDP variable keeps embedded
    // line feeds.
    e.block = core::ChannelDataBlock{
        {{"Channel-Name", "a\x1b[5mb"}},
        {{"variable_sip_user_agent", "ua\x7f"}, {"variable_switch_r_sdp", "v=0\no=- 1\x1b[31m\n"}}};
    // A non-ASCII control character, expected back as its code point in angle brackets.
    e.warnings.push_back(core::EntryWarning::unreadable_value(core::UnreadableKind::HangupCause,
                                                              "\xc2\x9b"
                                                              "2J"));
    PrintOptions o;
    o.blocks = o.session = true;
    core::SessionView v;
    v.channel_name = "sofia/internal/\x1b]52;c;eA==\x07";
    const std::string out = render(e, o, &v);
    // Escape shows as ^[, BEL as ^G and DEL as ^?, while the SDP value's line feeds pass through
    // so its lines stay apart.
    for (const char* shown : {
             "         field  Channel-Name: a^[[5mb\n",
             "         var    variable_sip_user_agent: ua^?\n",
             "         var    variable_switch_r_sdp: v=0\no=- 1^[[31m\n\n",
             "         dial   origination_caller_id_name: ^[]0;x^G\n",
             "         dial     ext=10^[701 user/1001@pbx\n",
             "         session ch=sofia/internal/^[]52;c;eA==^G\n",
             "    WARN unreadable hangup cause: <U+009B>2J\n",
         })
        EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;
    // None of the input's escape bytes survives anywhere with colour off.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;

    std::string coloured;
    PrintOptions colour = o;
    colour.color = true;
    render_entry(coloured, colour, e, &v);
    // With colour on, the line colour and the dim before the value are real sequences, the value's
    // own escape still shows as ^[, and a reset closes the line.
    EXPECT_NE(coloured.find("\x1b[36m         dial   origination_caller_id_name: \x1b[2m^[]0;x^G"
                            "\x1b[0m\n"),
              std::string::npos)
        << coloured;
}

}  // namespace
}  // namespace tessly::app
