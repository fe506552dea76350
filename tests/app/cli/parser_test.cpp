/*
 * Tests for parse_command_line that run argument vectors through the parser, keeping what it
 * prints and, for a UsageError, the message print_usage_error shows and its exit status. They
 * cover where global options may stand, how search options fill their records, defaults and the
 * TESSLY_ variables, syntax errors exiting with 2, the --related rule of read, the hidden date
 * helper, and the text of --help, -h and --version.
 */
#include "app/cli/parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/build_info.h"
#include "app/error.h"

namespace tessly::app {
namespace {

// cli holds a value only when parsing returned; exit_status stays 0 unless a UsageError supplies
// its own.
struct Parsed {
    struct {
        std::optional<Cli> cli;
        int exit_status = 0;
    } result;
    std::string out, err;
};

// The parse and what the program shows of it.
Parsed parse(std::vector<std::string> args) {
    std::ostringstream out, err;
    Parsed p;
    // Only UsageError is caught; any other exception escapes and fails the test.
    try {
        p.result.cli = parse_command_line(args, out);
    } catch (const UsageError& e) {
        print_usage_error(err, e);
        p.result.exit_status = e.status();
    }
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(Parser, GlobalOptionsGoBeforeOrAfterTheCommand) {
    // The same options go before the command in the first vector and after its file in the second;
    // the second turns the pager on with --less instead of --pager.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--dir", "/logs", "--color", "never", "--pager", "read", "f.log"},
             {"read", "f.log", "--dir", "/logs", "--less", "--color", "never"}}) {
        auto p = parse(args);
        ASSERT_TRUE(p.result.cli) << p.err;
        const Cli& cli = *p.result.cli;
        EXPECT_EQ(cli.command, Command::Read);
        EXPECT_EQ(cli.dir, "/logs");
        EXPECT_EQ(cli.color_choice(), ColorChoice::Never);
        EXPECT_TRUE(cli.pager);
        EXPECT_EQ(cli.read.file, "f.log");
    }
}

TEST(Parser, SearchFillsItsRecords) {
    // Short and long forms are mixed, and repeatable options are given twice.
    auto p = parse({"search", "-u",       "abc",       "--uuid",    "DEF", "-l",     "WARNING",
                    "-c",     "dtmf",     "-A",        "2",         "-C",  "3",      "--file",
                    "a.log",  "--file",   "b.log",     "--related", "-n",  "needle", "--codec",
                    "PCMU",   "--blocks", "--session", "-y"});
    ASSERT_TRUE(p.result.cli) << p.err;
    const SearchArgs& s = p.result.cli->search;
    EXPECT_EQ(s.filter.uuid, (std::vector<std::string>{"abc", "DEF"}));
    EXPECT_EQ(s.filter.level, "WARNING");  // checked later, with its own message
    EXPECT_EQ(s.filter.category, (std::vector<std::string>{"dtmf"}));
    EXPECT_EQ(s.after_context, 2u);
    // -A and -C are kept in their own fields; giving -C does not fill before_context.
    EXPECT_EQ(s.before_context, 0u);
    EXPECT_EQ(s.context, 3u);
    EXPECT_EQ(s.file, (std::vector<std::string>{"a.log", "b.log"}));
    EXPECT_EQ(s.pattern, "needle");
    EXPECT_EQ(s.filter.codec, (std::vector<std::string>{"PCMU"}));
    EXPECT_TRUE(s.related && s.filter.line_numbers && s.filter.blocks && s.filter.session && s.yes);
    EXPECT_FALSE(s.filter.stats || s.today || s.on);
}

TEST(Parser, DefaultsAndEnvironment) {
    ::unsetenv("TESSLY_DIR");
    auto p = parse({"tail"});
    ASSERT_TRUE(p.result.cli);
    EXPECT_EQ(p.result.cli->dir, "/var/log/freeswitch");
    EXPECT_EQ(p.result.cli->tail.lines, 50u);
    EXPECT_EQ(p.result.cli->color_choice(), ColorChoice::Auto);

    ::setenv("TESSLY_DIR", "/env/logs", 1);
    ::setenv("TESSLY_CONFIG", "/env/config.yaml", 1);
    // The environment gives the directory when --dir is absent, and --dir wins over it.
    EXPECT_EQ(parse({"list"}).result.cli->dir, "/env/logs");
    EXPECT_EQ(parse({"--dir", "/cli", "list"}).result.cli->dir, "/cli");
    // TESSLY_CONFIG fills the config path of monitor.
    EXPECT_EQ(parse({"monitor", "--dump"}).result.cli->monitor.config, "/env/config.yaml");
    ::unsetenv("TESSLY_DIR");
    ::unsetenv("TESSLY_CONFIG");
}

TEST(Parser, SyntaxErrorsExitWithTwo) {
    // Among the cases: no arguments, global options alone, an unknown command, an unknown option,
    // a missing or non-numeric value, negative and fractional counts, a missing or unknown shell,
    // and an unknown color choice.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--dir", "/x"},
        {"frobnicate"},
        {"list", "--bogus"},
        {"search", "-A"},
        {"search", "-A", "x"},
        {"search", "-B", "-1"},
        {"search", "-C", "1.5"},
        {"tail", "--lines", "ten"},
        {"completions"},
        {"completions", "tcsh"},
        {"--color", "sometimes", "list"},
    };
    for (const auto& args : cases) {
        auto p = parse(args);
        EXPECT_FALSE(p.result.cli);
        EXPECT_EQ(p.result.exit_status, 2);
        // Every syntax error prints the usage along with its message.
        EXPECT_NE(p.err.find("Usage: tessly"), std::string::npos) << p.err;
    }
    EXPECT_NE(parse({}).err.find("a subcommand is required but one was not provided"),
              std::string::npos);
    EXPECT_NE(parse({"completions", "tcsh"}).err.find("tcsh"), std::string::npos);
}

TEST(Parser, ReadRelatedNeedsAFile) {
    auto file = parse({"read", "call.log", "--related"});
    ASSERT_TRUE(file.result.cli) << file.err;
    EXPECT_TRUE(file.result.cli->read.related);
    // Without a file, read uses the active log in --dir, so --related is accepted.
    ASSERT_TRUE(parse({"read", "--related"}).result.cli);  // the active log in --dir

    auto piped = parse({"read", "-", "--related", "-u", "abc"});
    EXPECT_FALSE(piped.result.cli);
    EXPECT_EQ(piped.result.exit_status, 2);
    // rfind with position 0 is a starts-with test: the error line must be followed directly by a
    // blank line and the read usage.
    EXPECT_EQ(piped.err.rfind("error: --related needs a file; standard input can be read only "
                              "once\n\nUsage: tessly read [OPTIONS] [FILE]",
                              0),
              0u)
        << piped.err;
}

TEST(Parser, TheDateHelperIsHiddenFromHelp) {
    // "--" ends the options, so the date word after it could even start with a dash.
    auto p = parse({"--dir", "/logs", "__complete-date", "--", "2024-03"});
    ASSERT_TRUE(p.result.cli) << p.err;
    EXPECT_EQ(p.result.cli->command, Command::DateCandidates);
    EXPECT_EQ(p.result.cli->date_word, "2024-03");
    // The helper still parses but is left out of --help.
    EXPECT_EQ(parse({"--help"}).out.find("__complete-date"), std::string::npos);
}

TEST(Parser, HelpAndVersionExitWithZero) {
    auto version = parse({"--version"});
    EXPECT_EQ(version.result.exit_status, 0);
    // The commit is there when the build came from a git checkout.
    const std::string commit(build_commit());
    // The version line has the commit in parentheses only when build_commit is not empty.
    EXPECT_EQ(version.out,
              "tessly " TESSLY_VERSION + (commit.empty() ? "" : " (" + commit + ")") + "\n");
    // A commit, when present, holds only lower-case hex digits.
    EXPECT_TRUE(commit.empty() || commit.find_first_not_of("0123456789abcdef") == std::string::npos)
        << commit;

    auto help = parse({"--help"});
    EXPECT_EQ(help.result.exit_status, 0);
    for (const char* text :
         {"FreeSWITCH log file query tool", "List log files with dates and sizes",
          "Generate shell completion script", "TESSLY_LOG", "TESSLY_LOG_STYLE", "NO_COLOR",
          "Pipe output through a pager (`$TESSLY_PAGER`, default `less -RFX`)"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

TEST(Parser, LongHelpOnlyWithTheLongFlag) {
    const std::string paragraph =
        "Matches the channel-UUID column only \u2014 the session that produced the line";
    // --help on search shows the long help paragraph and the line layout.
    auto long_help = parse({"search", "--help"});
    EXPECT_NE(long_help.out.find(paragraph), std::string::npos);
    EXPECT_NE(long_help.out.find("`uuid | timestamp | [LEVEL] | source.c:line | message`"),
              std::string::npos);
    auto short_help = parse({"search", "-h"});
    EXPECT_NE(short_help.out.find("UUID substring filter (case-insensitive, repeatable, OR logic)"),
              std::string::npos);
    // -h shows the one-line help but not the paragraph.
    EXPECT_EQ(short_help.out.find(paragraph), std::string::npos);
}

}  // namespace
}  // namespace tessly::app
