#include "app/cli/man_page.h"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "core/version.h"

namespace tessly::app {
namespace {

// One code point of valid UTF-8 starting at text[i]; `length` receives its byte count.
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > text.size()) {
        length = 1;
        return U'\uFFFD';
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
    return cp;
}

// Escapes for characters that roff would otherwise read as syntax or print as typographic
// look-alikes: `-` is a hyphen to roff, `'` a closing quote, "`" an opening one. In prose an
// apostrophe may stay typographic; in code it must stay the ASCII one a shell needs.
void append_escaped(std::string& out, std::string_view text, bool code) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::size_t length = 1;
            out += fmt::format("\\[u{:04X}]",
                               static_cast<std::uint32_t>(code_point_at(text, i, length)));
            i += length;
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\e";
                break;
            case '-':
                out += "\\-";
                break;
            case '\'':
                out += code ? "\\(aq" : "'";
                break;
            case '`':
                out += "\\(ga";
                break;
            case '~':
                out += "\\(ti";
                break;
            case '^':
                out += "\\(ha";
                break;
            case '\n':
                out += ' ';
                break;
            default:
                out += c;
        }
        ++i;
    }
}

std::string bold(std::string_view text) {
    std::string out = "\\fB";
    append_escaped(out, text, true);
    return out + "\\fR";
}

std::string italic(std::string_view text) {
    std::string out = "\\fI";
    append_escaped(out, text, true);
    return out + "\\fR";
}

// A macro argument between double quotes (section and page titles).
std::string quoted_argument(std::string_view text) {
    std::string escaped = roff_text(text);
    std::string out = "\"";
    for (char c : escaped) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return out + "\"";
}

// Text that is a complete sentence ends with a full stop.
std::string sentence(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out.back() != '.') out += '.';
    return out;
}

std::string join_names(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

class Page {
  public:
    void line(std::string_view roff) { (out_ += roff) += '\n'; }
    void text(std::string_view plain) { line(roff_text(plain)); }
    void section(std::string_view title) { line(fmt::format(".SH {}", quoted_argument(title))); }
    void subsection(std::string_view title) { line(fmt::format(".SS {}", quoted_argument(title))); }
    void paragraph(std::string_view plain) {
        line(".PP");
        text(plain);
    }
    // A term in bold with its explanation indented under it.
    void entry(std::string_view term, std::string_view explanation) {
        line(".TP");
        line(bold(term));
        text(explanation);
    }
    // Command lines, one per line, kept as written.
    void example(std::string_view explanation, std::initializer_list<std::string_view> commands) {
        paragraph(explanation);
        line(".PP");
        line(".RS 4");
        line(".EX");
        for (auto c : commands) {
            std::string escaped;
            append_escaped(escaped, c, true);
            line(!escaped.empty() && escaped.front() == '.' ? "\\&" + escaped : escaped);
        }
        line(".EE");
        line(".RE");
    }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

// ---- options ----------------------------------------------------------------

std::string option_tag(const OptionSpec& o) {
    if (o.positional) return italic(o.long_name);
    std::string tag;
    if (!o.short_name.empty()) tag += bold("-" + std::string(o.short_name)) + ", ";
    tag += bold("--" + std::string(o.long_name));
    if (!o.alias.empty()) tag += ", " + bold("--" + std::string(o.alias));
    if (!o.value_name.empty()) tag += " " + italic(o.value_name);
    return tag;
}

// "Default: 50." "Environment default: TESSLY_CONFIG (...)." "Values: debug, info, ..."
std::string option_details(const OptionSpec& o) {
    std::vector<std::string> parts;
    if (!o.default_value.empty()) parts.push_back("Default: " + bold(o.default_value) + ".");
    if (!o.env.empty())
        parts.push_back("Environment default: " + bold(o.env) + " (read when the option is " +
                        "not given).");
    const auto& values = o.choices.empty() ? o.suggestions : o.choices;
    std::string plain, list;
    for (auto v : values) {
        plain += (plain.empty() ? "" : ", ") + std::string(v);
        list += (list.empty() ? "" : ", ") + bold(v);
    }
    if (!values.empty() && o.help.find(plain) == std::string_view::npos)
        parts.push_back("Values: " + list + ".");
    std::string out;
    for (const auto& p : parts) out += " " + p;
    return out;
}

void option_entry(Page& page, const OptionSpec& o) {
    page.line(".TP");
    page.line(option_tag(o));
    page.line(roff_text(sentence(o.help)) + option_details(o));
    if (!o.long_help.empty()) {
        page.line(".IP");
        page.text(o.long_help);
    }
}

// Options declared alike (same names and help) by several commands are described once, under
// a heading naming those commands.
using OptionKey = std::tuple<std::string_view, std::string_view, std::string_view>;

OptionKey key_of(const OptionSpec& o) {
    return {o.short_name, o.long_name, o.help};
}

struct OptionGroup {
    std::vector<std::string_view> commands;
    std::vector<const OptionSpec*> options;
};

std::map<OptionKey, std::vector<std::string_view>> owners(const ProgramSpec& program) {
    std::map<OptionKey, std::vector<std::string_view>> out;
    for (const auto& c : program.commands)
        for (const auto& o : c.options)
            if (!o.positional) out[key_of(o)].push_back(c.name);
    return out;
}

std::vector<OptionGroup> shared_groups(const ProgramSpec& program) {
    const auto owner = owners(program);
    std::vector<OptionGroup> groups;
    for (const auto& c : program.commands)
        for (const auto& o : c.options) {
            if (o.positional) continue;
            const auto& commands = owner.at(key_of(o));
            if (commands.size() < 2 || commands.front() != c.name) continue;
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const OptionGroup& x) { return x.commands == commands; });
            if (g == groups.end()) g = groups.insert(groups.end(), OptionGroup{commands, {}});
            g->options.push_back(&o);
        }
    return groups;
}

std::string group_title(const OptionGroup& g) {
    return "Options of " + join_names(g.commands);
}

// ---- sections ---------------------------------------------------------------

// What follows the command's name in its usage: "[OPTIONS] [PATTERN]", the names set in
// italics by `style` (or left as they are).
std::string arguments(const CommandSpec& c, std::string (*style)(std::string_view)) {
    std::string out;
    if (std::any_of(c.options.begin(), c.options.end(),
                    [](const OptionSpec& o) { return !o.positional; }))
        out.append(" [").append(style("OPTIONS")).append("]");
    for (const auto& o : c.options) {
        if (!o.positional) continue;
        if (o.required)
            out.append(" ").append(style(o.long_name));
        else
            out.append(" [").append(style(o.long_name)).append("]");
    }
    return out;
}

std::string as_is(std::string_view text) {
    return std::string(text);
}

// "tessly [GLOBAL OPTIONS] search [OPTIONS] [PATTERN]", for the synopsis.
std::string command_usage(const CommandSpec& c) {
    return bold("tessly") + " [" + italic("GLOBAL OPTIONS") + "] " + bold(c.name) +
           arguments(c, italic);
}

// "tessly search [OPTIONS] [PATTERN]", the heading of the command's subsection.
std::string command_heading(const CommandSpec& c) {
    return fmt::format("tessly {}{}", c.name, arguments(c, as_is));
}

// What each command does, beyond its one-line about text.
std::string_view command_prose(std::string_view name) {
    if (name == "list")
        return "The active log (a name without a rotation stamp) comes first as `(current)`, then "
               "the rotated files in the order of their stamps, each with the date and time of its "
               "rotation and its size; for `.xz` files that is the compressed size.";
    if (name == "search")
        return "Takes the files of the log directory whose period overlaps the dates of --from, "
               "--until, --on or --today (every file when none is given), or the files named by "
               "--file, and prints the entries that pass every filter. A date is any prefix of "
               "`YYYY-MM-DD-hh-mm-ss`, with `-`, a space, `:` or `T` between the pieces, such as "
               "`2024`, `2024-03-05` or `2024-03-05T14:07`. A search over more than 20 files, or "
               "over more bytes than TESSLY_CONFIRM_SIZE, asks before it starts; -y skips the "
               "question. With one distinctive needle (a whole UUID or `user@host`) the files "
               "that cannot hold it are skipped by a quick parallel prescan. Entries that nearly "
               "matched are counted, and a note at the end says how to widen the search.";
    if (name == "read")
        return "Reads one log file, plain or compressed with xz, or standard input when FILE is "
               "`-`. A relative name that does not exist is looked up in the log directory.";
    if (name == "tail")
        return "Prints the entries among the last LINES lines of the active log (or FILE), then "
               "follows it as FreeSWITCH appends to it and prints each new entry that passes the "
               "filters, until interrupted. Session state is always tracked. A relative name that "
               "does not exist is looked up in the log directory, as for read.";
    if (name == "monitor")
        return "A full-screen table of the calls in progress, fed by the newest rotated log and "
               "the active log as it grows. For a selected call an action opens `tessly search` "
               "or `tessly tail` on it, or runs a command from the configuration file (see "
               "FILES). With --dump the table is printed once on standard output instead.";
    if (name == "completions")
        return "Prints the completion script for SHELL on standard output. The installed bash, "
               "zsh and fish scripts lie where those shells look for completions, so they work "
               "in every new shell.";
    return {};
}

void synopsis(Page& page, const ProgramSpec& program) {
    page.section("SYNOPSIS");
    for (const auto& c : program.commands) {
        page.line(command_usage(c));
        page.line(".br");
    }
    page.line(bold("tessly") + " " + bold("--help") + " | " + bold("--version"));
}

void description(Page& page) {
    page.section("DESCRIPTION");
    page.text(
        "tessly reads the log directory that FreeSWITCH's mod_logfile writes \u2014 the active "
        "`freeswitch.log` and the files it is renamed to on rotation, plain or compressed with "
        "xz \u2014 and answers the questions asked during an incident: which files cover a "
        "period, what one call did, which calls negotiated a codec, what happened just before an "
        "error.");
    page.paragraph(
        "Each log line, `uuid | timestamp | [LEVEL] | source.c:line | message`, becomes an "
        "entry together with the lines attached to it: CHANNEL_DATA dumps, SDP bodies, dialplan "
        "traces, codec negotiation. Records that FreeSWITCH's 2048-byte write buffer glued "
        "together are split apart again. Every message is classified (see --category), and the "
        "state of each channel \u2014 dialplan context, channel state, caller, bridged and "
        "originated legs, conferences \u2014 is tracked, so that one call can be followed across "
        "its legs.");
    page.paragraph(
        "Entries go to standard output, in colour on a terminal and through a pager when asked; "
        "notes, summaries and diagnostics go to standard error. tessly never writes to the log "
        "files.");
}

void global_options(Page& page, const ProgramSpec& program) {
    page.section("OPTIONS");
    page.text("These are accepted before or after the command.");
    for (const auto& o : program.options) option_entry(page, o);
    page.line(".TP");
    page.line(bold("-h") + ", " + bold("--help"));
    page.text(
        "Print help, of the program or of the command before it; --help adds the longer "
        "explanations of some options.");
    page.line(".TP");
    page.line(bold("-V") + ", " + bold("--version"));
    page.text("Print the version, with the commit the program was built from.");
}

void commands(Page& page, const ProgramSpec& program) {
    const auto groups = shared_groups(program);
    const auto owner = owners(program);
    page.section("COMMANDS");
    for (const auto& c : program.commands) {
        page.subsection(command_heading(c));
        page.text(sentence(c.about));
        if (auto prose = command_prose(c.name); !prose.empty()) page.text(prose);
        for (const auto& o : c.options)
            if (o.positional || owner.at(key_of(o)).size() < 2) option_entry(page, o);
        for (const auto& g : groups)
            if (std::find(g.commands.begin(), g.commands.end(), c.name) != g.commands.end())
                page.paragraph("It also takes the options under \"" + group_title(g) + "\".");
    }
    for (const auto& g : groups) {
        page.subsection(group_title(g));
        for (const OptionSpec* o : g.options) option_entry(page, *o);
    }
}

void environment(Page& page) {
    page.section("ENVIRONMENT");
    page.entry("TESSLY_DIR", "The log directory when --dir is not given.");
    page.entry("TESSLY_PAGER",
               "The pager of --pager: a command line split at white space, default `less -RFX`; "
               "a bare `less` gets `-RFX` added. Set but empty: no pager.");
    page.entry("TESSLY_CONFIRM_SIZE",
               "The total size in bytes of the selected files above which search asks before "
               "scanning; default 1073741824 (1 GiB). More than 20 files always ask. A value "
               "that is not a byte count ends the search with status 2.");
    page.entry("TESSLY_CONFIG", "The configuration file of monitor when --config is not given.");
    page.entry("TESSLY_THREADS",
               "How many processors search and read may use, 1 or more; default all. The "
               "files after the one being shown are scanned (or, with context, sessions or "
               "--calls, read and decompressed) ahead on the others, and a plain file of 64 MiB "
               "or more read whole has its two halves scanned at once; 1 reads everything on "
               "one thread. Another value ends the command with status 2.");
    page.entry("XDG_CONFIG_HOME, HOME",
               "Where monitor looks for its configuration file (see FILES).");
    page.entry("TESSLY_LOG",
               "The filter of the diagnostics on standard error: a level (`trace`, `debug`, "
               "`info`, `warn`, `error`, `off`) and/or `target=level` pairs, separated by commas, "
               "such as `warn,tessly::prescan=debug`; default `warn`.");
    page.entry("TESSLY_LOG_STYLE",
               "The colour of the diagnostics: `auto` (on a terminal), `always` or `never`.");
    page.entry("NO_COLOR",
               "When set and not empty, --color auto means never; --color always still wins.");
}

std::string_view default_log_dir(const ProgramSpec& program) {
    for (const auto& o : program.options)
        if (o.long_name == "dir") return o.default_value;
    return "/var/log/freeswitch";
}

void files(Page& page, const ProgramSpec& program, const ManPageInfo& info) {
    page.section("FILES");
    const std::string log_dir(default_log_dir(program));
    page.entry(log_dir + "/freeswitch.log",
               "The active log, in the default log directory (--dir, TESSLY_DIR).");
    page.entry(log_dir + "/freeswitch.log.YYYY-MM-DD-hh-mm-ss[.xz]",
               "The rotated logs, named after the time of their rotation; compressed with xz "
               "when the name ends in `.xz`.");
    page.line(".TP");
    page.line(bold("$XDG_CONFIG_HOME/tessly/config.yaml"));
    page.line(".TQ");
    page.line(bold("~/.config/tessly/config.yaml"));
    page.line(".TQ");
    page.line(bold("/etc/tessly/config.yaml"));
    page.text(
        "The configuration of monitor: the file named by --config or TESSLY_CONFIG (which must "
        "exist), else the first of these that exists, else none. It is YAML: "
        "`monitor: hangup_linger_seconds:` is how long an ended call stays in the table (default "
        "3600), and `tools:` lists the actions offered for a call, each with a `name` and a "
        "`command`, a shell command line in which every `{{uuid}}` stands for the call leg's "
        "UUID. Unknown keys are ignored.");
    page.entry(std::string(info.doc_dir) + "/examples/config.yaml", "An example configuration.");
}

void exit_status(Page& page) {
    page.section("EXIT STATUS");
    page.entry("0", "Success, also when a pager or a downstream command quit early.");
    page.entry("1", "An error, printed as \"tessly: \" and its text on standard error.");
    page.entry("2",
               "An invalid command line or option value: an unknown option, a missing value, a "
               "level, category, regular expression or date that is not valid.");
}

void examples(Page& page) {
    page.section("EXAMPLES");
    page.text(
        "A walk through an incident: calls to a customer failed on the afternoon of 5 "
        "March.");
    page.example("Which log files cover that afternoon?", {"tessly list"});
    page.example("Find the failed calls between two and three o'clock, and note the UUID of one:",
                 {"tessly search --from 2024-03-05T14 --until 2024-03-05T15 \\",
                  "    --grep 'USER_BUSY|NO_ANSWER|CALL_REJECTED'"});
    page.example(
        "Everything that call did, with its peer legs (bridged, transferred, "
        "originated) and the tracked session state beside each entry:",
        {"tessly search --on 2024-03-05 -u 0f6d3a2e --related --session"});
    page.example("The codecs it offered and the ones negotiated, with the SDP bodies expanded:",
                 {"tessly search --on 2024-03-05 -u 0f6d3a2e --blocks \\",
                  "    -c codec-negotiation -c sdp-marker"});
    page.example("Watch the live log for that caller's next attempt, warnings and worse only:",
                 {"tessly tail -l warning --fgrep 1001@"});
    page.example("Keep the calls in progress in view, without the internal context:",
                 {"tessly monitor --context -internal"});
    page.example("Page through a long result, in colour:",
                 {"tessly --pager --color always search --today -c dtmf"});
}

void see_also(Page& page) {
    page.section("SEE ALSO");
    page.line(bold("less") + "(1), " + bold("xz") + "(1), " + bold("grep") + "(1)");
}

}  // namespace

std::string roff_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t tick = text.find('`', i);
        const std::size_t close = tick == std::string_view::npos ? tick : text.find('`', tick + 1);
        if (close == std::string_view::npos) {
            append_escaped(out, text.substr(i), false);
            break;
        }
        append_escaped(out, text.substr(i, tick - i), false);
        out += bold(text.substr(tick + 1, close - tick - 1));
        i = close + 1;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string man_page(const ProgramSpec& declared, const ManPageInfo& info) {
    const ProgramSpec program = public_program(declared);
    Page page;
    page.line(".\\\" tessly(1), generated at build time from the option table; do not edit.");
    page.line(fmt::format(".TH TESSLY 1 {} {} \"User Commands\"", quoted_argument(info.date),
                          quoted_argument("tessly " + std::string(core::version()))));
    page.line(".nh");  // option names stay whole, as they are typed
    page.section("NAME");
    page.line(roff_text(program.name) + " \\- " + roff_text(program.about));
    synopsis(page, program);
    description(page);
    global_options(page, program);
    commands(page, program);
    environment(page);
    files(page, program, info);
    exit_status(page);
    examples(page);
    see_also(page);
    return page.take();
}

}  // namespace tessly::app
