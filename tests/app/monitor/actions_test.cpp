/*
 * Tests the monitor's actions on a call: placeholder expansion, menu labels, the start date taken
 * from a timestamp, and the commands built for the two built-in actions and for user tools.
 * Built-in search and tail rerun the given program with a plain argument list. Tools run through
 * sh -c with {{uuid}} replaced, and action_command throws app::Error rather than paste anything
 * that is not a UUID.
 */
#include "app/monitor/actions.h"

#include <gtest/gtest.h>

#include "app/error.h"
#include "core/text/control_chars.h"
#include "monitor_test_support.h"

namespace tessly::test {
namespace {

using Args = std::vector<std::string>;

// Indices 0 and 1 of action_command pick the built-in search and tail, so these two tools are
// indices 2 and 3.
const std::vector<app::Tool> kTools = {
    {"sngrep", "sngrep -c {{uuid}} && echo {{uuid}}"},
    {"top", "htop"},
};

TEST(Actions, ExpandCommand) {
    EXPECT_EQ(app::expand_command("a {{uuid}} b {{uuid}}", "U"), "a U b U");
    EXPECT_EQ(app::expand_command("{{uuid}}{{uuid}}", "U"), "UU");
    // Replacement is plain substitution of the exact placeholder, so the extra outer braces stay
    // and give {U}.
    EXPECT_EQ(app::expand_command("{{{uuid}}}", "U"), "{U}");
    EXPECT_EQ(app::expand_command("no placeholder", "U"), "no placeholder");
}

TEST(Actions, Labels) {
    // The UUID is cut to eight characters plus "...", and tool labels show the command template
    // unexpanded. Built-in names are padded to eight columns, while tool names get just two
    // spaces.
    EXPECT_EQ(app::action_labels(kTools, kA),
              (Args{"search  (tessly search --uuid aaaaaaaa...)",
                    "tail    (tessly tail --uuid aaaaaaaa...)",
                    "sngrep  (sngrep -c {{uuid}} && echo {{uuid}})", "top  (htop)"}));
}

TEST(Actions, StartDate) {
    EXPECT_EQ(app::start_date_of("2024-03-05 14:07:09.123456"), "2024-03-05");
    EXPECT_EQ(app::start_date_of("2024-03-05"), "2024-03-05");
    // Fewer than the ten characters of a date give no date rather than a partial one.
    EXPECT_EQ(app::start_date_of("2024-03-0"), std::nullopt);
    EXPECT_EQ(app::start_date_of("2024-03-0\xc3\xa9"), std::nullopt);  // cuts a character
}

TEST(Actions, BuiltinCommandsRunThisProgram) {
    const auto search = app::action_command(kTools, 0, kB, "/var/log/fs", "2024-03-05", "/bin/t");
    EXPECT_EQ(search.program, "/bin/t");
    EXPECT_EQ(search.argv, (Args{"/bin/t", "--dir", "/var/log/fs", "search", "--uuid",
                                 std::string(kB), "--from", "2024-03-05"}));
    const auto tail = app::action_command(kTools, 1, kB, "/var/log/fs", "2024-03-05", "/bin/t");
    EXPECT_EQ(tail.argv,
              (Args{"/bin/t", "--dir", "/var/log/fs", "tail", "--uuid", std::string(kB)}));
    // Without a start date there is no --from; a log directory that is not UTF-8 is shown
    // with replacements. Any value goes, as one argument and without a shell.
    const auto odd = app::action_command(kTools, 0, "x; rm -rf /", "/logs\xff", std::nullopt, "t");
    EXPECT_EQ(odd.argv,
              (Args{"t", "--dir", "/logs\xef\xbf\xbd", "search", "--uuid", "x; rm -rf /"}));
}

TEST(Actions, ToolsRunThroughTheShellWithARealUuid) {
    // Index 2 is sngrep, whose template names the placeholder twice, so both copies receive kA.
    const auto run = app::action_command(kTools, 2, kA, "/d", std::nullopt, "t");
    EXPECT_EQ(run.program, "sh");
    EXPECT_EQ(run.argv,
              (Args{"sh", "-c", "sngrep -c " + std::string(kA) + " && echo " + std::string(kA)}));
    // No placeholder: the value never reaches the shell.
    EXPECT_EQ(app::action_command(kTools, 3, "$(reboot)", "/d", std::nullopt, "t").argv,
              (Args{"sh", "-c", "htop"}));
}

// A B-leg "UUID" is log text a remote caller can shape; it must not become shell code.
TEST(Actions, RefusesToPasteAnythingButAUuid) {
    // Each value is refused: shell syntax, a UUID one hex digit short, a real UUID with a trailing
    // space, a terminal escape and the empty string. The message escapes control characters, so
    // the escape sequence never reaches the output raw.
    const std::vector<std::string> values = {"x;touch /tmp/pwned",
                                             "aaaaaaaa-1111-4111-8111-11111111111",
                                             std::string(kA) + " ", "\x1b[2J", ""};
    for (const std::string& bad : values) {
        try {
            app::action_command(kTools, 2, bad, "/d", std::nullopt, "t");
            ADD_FAILURE() << "ran with " << bad;
        } catch (const app::Error& e) {
            EXPECT_EQ(e.what(), "refusing to run sngrep: " + core::escape_control_chars(bad) +
                                    " is not a UUID");
        }
    }
}

}  // namespace
}  // namespace tessly::test
