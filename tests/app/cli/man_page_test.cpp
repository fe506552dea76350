/*
 * Tests for man_page, which renders the option table from program_spec as a roff manual page. The
 * helpers part and block_of cut the rendered page into a section or subsection and then into one
 * option's tagged paragraph, and expect_documented looks for each field of an OptionSpec there,
 * escaped with roff_text. The tests check that options sit where their command is, that
 * environment variables are listed, and that sections come in order. They also check that only
 * known requests start lines, how text is escaped, and that the page renders under man without
 * warnings.
 */
#include "app/cli/man_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/cli/cli.h"

namespace tessly::app {
namespace {

// The date and documentation directory are fixed so that the header line and the examples path can
// be checked verbatim; the header shows the date with its hyphens escaped, as "2026\-12\-13".
std::string page_of(const ProgramSpec& program) {
    return man_page(program, {"2026-12-13", "/usr/share/doc/tessly"});
}

// The part of `page` from the line that starts with `heading` to the next line that starts
// with `until` (".SH", or ".S" for any section or subsection heading).
std::string part(const std::string& page, const std::string& heading, std::string_view until) {
    // Searching for "\n" plus the heading ties the heading to the start of a line; when it is
    // absent the result is empty, which the callers read as "not on the page".
    const auto start = page.find("\n" + heading);
    if (start == std::string::npos) return {};
    // The search for `until` starts past the heading itself, so a heading such as ".SH
    // \"OPTIONS\"" does not end at its own ".SH". The result keeps the leading line feed.
    const auto end = page.find("\n" + std::string(until), start + 1 + heading.size());
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The option's paragraph: from the tag line naming it to the next tagged paragraph or heading.
std::string block_of(const std::string& text, const OptionSpec& o) {
    // A positional shows as its italic name, any other option as its bold long name with escaped
    // dashes: long_name "uuid" gives "\fB\-\-uuid\fR".
    const std::string tag = o.positional ? "\\fI" + roff_text(o.long_name) + "\\fR"
                                         : "\\fB\\-\\-" + roff_text(o.long_name) + "\\fR";
    // Each ".TP" starts a tagged paragraph; at + 5 is the first byte of its tag line, just past
    // "\n.TP\n".
    for (auto at = text.find("\n.TP\n"); at != std::string::npos;
         at = text.find("\n.TP\n", at + 1)) {
        const auto line_end = text.find('\n', at + 5);
        // Only the tag line is matched, so an option merely mentioned in another option's text is
        // not taken for its paragraph.
        if (text.substr(at + 5, line_end - at - 5).find(tag) == std::string::npos) continue;
        // The paragraph ends at the next ".TP" or the next heading, whichever is first; when
        // neither is found, min gives npos and the paragraph runs to the end of the text.
        const auto end = std::min(text.find("\n.TP", line_end), text.find("\n.S", line_end));
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return {};
}

void expect_documented(const std::string& text, const OptionSpec& o, std::string_view where) {
    const std::string block = block_of(text, o);
    // An ASSERT in a void helper returns only from the helper, so the option's other checks are
    // skipped while the test goes on.
    ASSERT_FALSE(block.empty()) << o.long_name << " is missing from " << where;
    std::string help(o.help);
    // The final period is dropped before searching, so the help matches even when the page follows
    // it with more text.
    if (help.back() == '.') help.pop_back();
    EXPECT_NE(block.find(roff_text(help)), std::string::npos) << o.long_name << block;
    if (!o.short_name.empty()) {
        EXPECT_NE(block.find("\\fB\\-" + roff_text(o.short_name) + "\\fR"), std::string::npos)
            << o.long_name;
    }
    if (!o.alias.empty()) {
        EXPECT_NE(block.find("\\fB\\-\\-" + roff_text(o.alias) + "\\fR"), std::string::npos);
    }
    // A default is expected in the form "Default: \fBvalue\fR" inside the option's paragraph.
    if (!o.default_value.empty()) {
        EXPECT_NE(block.find("Default: \\fB" + roff_text(o.default_value) + "\\fR"),
                  std::string::npos)
            << o.long_name;
    }
    if (!o.env.empty()) {
        EXPECT_NE(block.find("\\fB" + roff_text(o.env) + "\\fR"), std::string::npos) << o.long_name;
    }
    // The listed choices are checked when there are any; the suggestions only when there are no
    // choices.
    for (auto v : o.choices.empty() ? o.suggestions : o.choices)
        EXPECT_NE(block.find(roff_text(v)), std::string::npos) << o.long_name << " value " << v;
    if (!o.long_help.empty()) {
        EXPECT_NE(block.find(roff_text(o.long_help)), std::string::npos) << o.long_name;
    }
}

TEST(ManPage, DocumentsEveryOptionOfTheTableWhereItsCommandIs) {
    Cli cli;
    const ProgramSpec program = program_spec(cli);
    const std::string page = page_of(program);
    // Every global option must have its paragraph in the OPTIONS section.
    const std::string options = part(page, ".SH \"OPTIONS\"", ".SH");
    for (const auto& o : program.options) expect_documented(options, o, "OPTIONS");

    // A command's options are in its subsection, or in a shared one that it points to.
    const std::regex pointer(R"re(It also takes the options under "([^"]+)")re");
    // Only the commands of public_program are checked, each against its own "tessly NAME"
    // subsection, which ends at the next ".SH" or ".SS".
    for (const auto& c : public_program(program).commands) {
        const std::string own = part(page, ".SS \"tessly " + std::string(c.name), ".S");
        ASSERT_FALSE(own.empty()) << c.name;
        std::string text = own;
        // Each pointer sentence names a shared subsection by its quoted title; that subsection's
        // text is appended, so an option found in either place counts.
        for (std::sregex_iterator it(own.begin(), own.end(), pointer), end; it != end; ++it)
            text += part(page, ".SS \"" + (*it)[1].str() + "\"", ".S");
        for (const auto& o : c.options) expect_documented(text, o, c.name);
        // Every checked command must also appear in bold in the SYNOPSIS.
        EXPECT_NE(part(page, ".SH \"SYNOPSIS\"", ".SH").find("\\fB" + std::string(c.name) + "\\fR"),
                  std::string::npos)
            << c.name;
    }
}

TEST(ManPage, ListsEveryEnvironmentVariable) {
    Cli cli;
    const ProgramSpec program = program_spec(cli);
    const std::string environment = part(page_of(program), ".SH \"ENVIRONMENT\"", ".SH");
    // The names start with three standard variables; the help footer adds those on lines shaped as
    // two spaces, an upper-case name and a space, and each option adds its env.
    std::set<std::string> names = {"NO_COLOR", "XDG_CONFIG_HOME", "HOME"};
    const std::string footer(help_footer());
    const std::regex listed(R"((?:^|\n)  ([A-Z][A-Z0-9_]+) )");
    for (std::sregex_iterator it(footer.begin(), footer.end(), listed), end; it != end; ++it)
        names.insert((*it)[1]);
    for (const auto& c : program.commands)
        for (const auto& o : c.options)
            if (!o.env.empty()) names.emplace(o.env);
    for (const auto& o : program.options)
        if (!o.env.empty()) names.emplace(o.env);
    // At least nine names are expected, so that collecting them cannot silently come up short.
    EXPECT_GE(names.size(), 9u);
    for (const auto& name : names)
        EXPECT_TRUE(std::regex_search(environment,
                                      std::regex("\n.TP\n\\\\fB([A-Z_]+, )?" + name + "[\\\\,]")))
            << name;
}

TEST(ManPage, HasTheSectionsOfAManualPageAndOnlyKnownRequests) {
    Cli cli;
    const ProgramSpec program = program_spec(cli);
    const std::string page = page_of(program);
    // TESSLY_VERSION is pasted into the literal, so the header carries the version the build
    // defines.
    EXPECT_NE(page.find(".TH TESSLY 1 \"2026\\-12\\-13\" \"tessly " TESSLY_VERSION "\""),
              std::string::npos);
    EXPECT_NE(page.find("\n.SH \"NAME\"\ntessly \\- FreeSWITCH log file query tool\n"),
              std::string::npos);
    std::size_t at = 0;
    // Each heading is searched from where the one before it was found, so a section out of order
    // fails as if it were missing.
    for (const char* s : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "ENVIRONMENT",
                          "FILES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
        const auto found = page.find("\n.SH \"" + std::string(s) + "\"\n", at);
        ASSERT_NE(found, std::string::npos) << s << " missing or out of order";
        at = found;
    }
    // The examples path is built from the documentation directory passed by page_of.
    EXPECT_NE(page.find("/usr/share/doc/tessly/examples/config.yaml"), std::string::npos);

    // Text from the table never lands on a control line: every line that starts with a
    // control character is one of the requests the page means to make.
    const std::set<std::string> requests = {"\\\"", "TH", "nh", "SH", "SS", "PP", "TP",
                                            "TQ",   "IP", "RS", "RE", "EX", "EE", "br"};
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        // roff treats a line starting with '.' or '\'' as a control line; every other line is
        // plain text and is skipped.
        if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
        // The request name runs from after the control character to the first space, or to the
        // line's end; its first two characters must be known, so ".SH \"NAME\"" gives "SH" and
        // "\\\"" stands for the comment request.
        const std::string name = line.substr(
            1, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 1);
        // A line starting with an apostrophe fails even when its name is known.
        EXPECT_EQ(line[0], '.') << line;
        EXPECT_TRUE(requests.count(name.substr(0, 2))) << line;
    }
}

TEST(ManPage, EscapesTextForRoff) {
    // Hyphens become "\-" and a backslash "\e"; a leading dot or apostrophe is guarded with "\&".
    // Non-ASCII becomes "\[uXXXX]" in upper-case hex, a backtick pair turns bold with its quotes
    // as "\(aq", and a lone backtick becomes "\(ga". Tilde and caret take "\(ti" and "\(ha", and a
    // line feed becomes a space.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"-u, --uuid", "\\-u, \\-\\-uuid"},
        {"C:\\logs", "C:\\elogs"},
        {".hidden line", "\\&.hidden line"},
        {"'quoted line", "\\&'quoted line"},
        {"it's", "it's"},
        {"a \u2014 b \u00e9", "a \\[u2014] b \\[u00E9]"},
        {"use `--related` here", "use \\fB\\-\\-related\\fR here"},
        {"`less -RFX`", "\\fBless \\-RFX\\fR"},
        {"`'x'`", "\\fB\\(aqx\\(aq\\fR"},
        {"one ` tick", "one \\(ga tick"},
        {"~/x ^y", "\\(ti/x \\(hay"},
        {"two\nlines", "two lines"},
    };
    for (const auto& [text, roff] : cases) EXPECT_EQ(roff_text(text), roff) << text;
}

// The page as man shows it: no warnings, and every option readable as typed. Needs man-db.
TEST(ManPage, RendersWithoutWarningsAndShowsEveryOption) {
    // The shell's command -v tells whether man is on the PATH; without it the test is skipped
    // instead of failing.
    if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
    Cli cli;
    // Only the public program is rendered, so the options counted below are the public ones.
    const ProgramSpec program = public_program(program_spec(cli));
    const auto dir =
        std::filesystem::temp_directory_path() / ("tessly-man-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "tessly.1") << page_of(program);
    // LC_ALL=C and MANWIDTH=80 fix the locale and width of the rendering; the warnings and the
    // rendered text go to two files.
    const std::string command = "cd '" + dir.string() +
                                "' && LC_ALL=C MANWIDTH=80 man --warnings -l tessly.1 "
                                "2>warnings >rendered";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::stringstream warnings, rendered;
    // Both files are read into memory before the directory is removed.
    warnings << std::ifstream(dir / "warnings").rdbuf();
    rendered << std::ifstream(dir / "rendered").rdbuf();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(warnings.str(), "");
    std::vector<const OptionSpec*> all;
    for (const auto& o : program.options) all.push_back(&o);
    for (const auto& c : program.commands)
        for (const auto& o : c.options) all.push_back(&o);
    for (const OptionSpec* o : all) {
        const std::string name =
            o->positional ? std::string(o->long_name) : "--" + std::string(o->long_name);
        // Each option must be readable as typed: a positional by its bare name, any other as "--"
        // and its long name.
        EXPECT_NE(rendered.str().find(name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace tessly::app
