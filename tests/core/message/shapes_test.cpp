/*
 * Tests the parsers that pull named pieces out of log message text. execute_shape splits an
 * EXECUTE line into channel, application, arguments and depth. assignment_shape reads a
 * "[name]=[value]" pair, balancing brackets in the value, and takes a channel only after SET, PUSH
 * or UNSHIFT. The smaller parsers must either find their pieces or return nothing. Each test calls
 * a parser directly on literal strings and checks every field it returns.
 */
#include "core/message/shapes.h"

#include <gtest/gtest.h>

namespace tessly::core {
namespace {

TEST(ExecuteShape, TakesApartTheApplicationLine) {
    struct Case {
        std::string_view message, channel, application, arguments;
        std::uint32_t depth;
    };
    // Worked rows: "nochannel" has no slash, so it is not taken as a channel and stays in the
    // application. With no "[depth=" group, everything after EXECUTE lands in arguments. A depth
    // of "x", or 4294967296 (one past the uint32 range), gives 0, while "+4" gives 4. In "a((b))"
    // only the outer parentheses are removed.
    const Case cases[] = {
        {"EXECUTE [depth=0] sofia/internal/1000 set(foo=bar)", "sofia/internal/1000", "set",
         "foo=bar", 0},
        {"EXECUTE [depth=2] nochannel app(a)", "", "nochannel app", "a", 2},
        {"EXECUTE sofia/x app(a b)", "", "", "sofia/x app(a b)", 0},
        {"EXECUTE [depth=x] sofia/x app", "sofia/x", "app", "", 0},
        {"EXECUTE [depth=+4] sofia/x app()", "sofia/x", "app", "", 4},
        {"EXECUTE [depth=4294967296] sofia/x a(b)", "sofia/x", "a", "b", 0},
        {"EXECUTE [depth=]x] sofia/x a(b)", "sofia/x", "a", "b", 0},
        {"EXECUTE [depth=3]", "", "", "", 3},
        {"EXECUTE ", "", "", "", 0},
        {"EXECUTE [depth=1] sofia/x a((b))", "sofia/x", "a", "(b)", 1},
    };
    // Each field is checked on its own, and the message is streamed so that a failure names its
    // row.
    for (const auto& c : cases) {
        const auto s = execute_shape(c.message);
        EXPECT_EQ(s.channel, c.channel) << c.message;
        EXPECT_EQ(s.application, c.application) << c.message;
        EXPECT_EQ(s.arguments, c.arguments) << c.message;
        EXPECT_EQ(s.depth, c.depth) << c.message;
    }
}

TEST(AssignmentShape, BalancesBracketsInTheValue) {
    // Text before the first "[" is skipped. The value ends at the bracket that balances its
    // opening one, so "[c]" stays inside it. Without SET, PUSH or UNSHIFT there is no channel.
    auto s = assignment_shape("x [a]=[b [c]] d");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "a");
    EXPECT_EQ(s->value, "b [c]");
    EXPECT_FALSE(s->channel);

    // A value whose bracket is never closed runs to the end of the text.
    s = assignment_shape("[n]=[v");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value, "v");

    s = assignment_shape("SET [n]=[[x]] y");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value, "[x]");

    s = assignment_shape("[n]=[]");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value, "");

    // Both the name and the value must sit in brackets, or there is no shape.
    EXPECT_FALSE(assignment_shape("n]=[v]"));
    EXPECT_FALSE(assignment_shape("[n]=v"));
}

TEST(AssignmentShape, TakesTheChannelAfterSetPushUnshift) {
    EXPECT_EQ(assignment_shape("SET sofia/internal/1000@10.0.0.1 [a]=[b]")->channel,
              "sofia/internal/1000@10.0.0.1");
    EXPECT_EQ(assignment_shape("PUSH loopback/x [a]=[b]")->channel, "loopback/x");
    // After UNSHIFT the next word is bracketed, so no channel is taken. EXPORT is not one of the
    // three words, and "nochannel" has no slash.
    EXPECT_FALSE(assignment_shape("UNSHIFT [x] [a]=[b]")->channel);
    EXPECT_FALSE(assignment_shape("EXPORT sofia/x [a]=[b]")->channel);
    EXPECT_FALSE(assignment_shape("SET nochannel [a]=[b]")->channel);
}

TEST(SmallShapes, FindTheirPiecesOrNothing) {
    // An unclosed bracket yields the rest of the text, and a value with no opening bracket keeps
    // its closing one. The second argument is the offset where the field starts.
    EXPECT_EQ(field_shape("name: [")->value, "");
    EXPECT_EQ(field_shape("name: [x")->value, "x");
    EXPECT_EQ(field_shape("name: x]")->value, "x]");
    EXPECT_EQ(field_shape("pre name: [v]", 4)->name, "name");
    EXPECT_FALSE(field_shape("name:x"));

    EXPECT_EQ(unset_shape("UNSET [foo]").name, "foo");
    EXPECT_EQ(unset_shape("UNSET [foo]").variable_name(), "variable_foo");
    // A call with one argument has no variable name.
    EXPECT_EQ(set_variable_call_shape("CoreSession::setVariable(x)").variable_name(), "");
    EXPECT_EQ(set_variable_call_shape("CoreSession::setVariable(a, b)").value, "b");

    // Only the final bracket group is dropped, so "sofia/a [b]" survives as the name. A name that
    // is empty or missing gives nothing.
    EXPECT_EQ(new_channel_shape("New Channel sofia/a [b] [c]"), "sofia/a [b]");
    EXPECT_FALSE(new_channel_shape("New Channel [b]"));
    EXPECT_FALSE(new_channel_shape("New Channel  [b]"));  // an empty name
    EXPECT_EQ(hangup_shape("Hangup sofia/a [CS_EXECUTE] [NORMAL_CLEARING]"), "sofia/a");
    EXPECT_FALSE(hangup_shape("Hangup sofia/a"));

    // The field comes before the parenthesised value, and the value is what sits inside the
    // parentheses.
    const auto regex = regex_condition_shape(
        "Regex (PASS) [rule] destination_number(1001) =~ /^1001$/ break=on-false");
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->field, "destination_number");
    EXPECT_EQ(regex->value, "1001");
    // Parentheses are balanced both in the field and in the value, so nested calls stay whole.
    const auto nested = regex_condition_shape("Regex (FAIL) [r] ${cond(a(b))}(x(y)) =~ /z/");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->field, "${cond(a(b))}");
    EXPECT_EQ(nested->value, "x(y)");
    EXPECT_FALSE(regex_condition_shape("Regex (PASS) [rule] destination_number =~ /x/"));
}

TEST(DtmfShape, AcceptsOnlyTheExactForm) {
    // Refused forms: a two-character digit, a missing or signed-negative duration, trailing text,
    // a non-DTMF digit, and an INFO form that is unclosed or has a bad digit.
    for (std::string_view bad :
         {"RECV DTMF 55:100", "RECV DTMF 5:", "RECV DTMF 5:100 extra", "RECV DTMF e:1",
          "RECV DTMF 5:-1", "RECV DTMF 5:+", "INFO DTMF(5", "INFO DTMF(x)"}) {
        EXPECT_FALSE(dtmf_shape(bad)) << bad;
    }
    // In the RECV form a leading "+" is accepted on the duration.
    EXPECT_EQ(dtmf_shape("RECV DTMF *:+100")->duration_ms, 100u);
    // The INFO form gives a digit but no duration, and text after ")" is allowed.
    EXPECT_EQ(dtmf_shape("INFO DTMF(F)tail")->digit, 'F');
    EXPECT_FALSE(dtmf_shape("INFO DTMF(F)tail")->duration_ms);
}

}  // namespace
}  // namespace tessly::core
