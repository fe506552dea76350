/*
 * Builds the one declaration of the command line that the parser, the help, the completion scripts
 * and the man page are all generated from. Small constructors (flag, value, positional) make an
 * OptionSpec, and the with_* helpers take it by value and return a changed copy, so one option is
 * built in a single nested expression. Every option's target is made from the address of a member
 * of the Cli handed to program_spec, so that Cli has to outlive the returned spec. Option sets
 * that several commands share come from one function, which keeps their names and help identical
 * so the man page can describe them once.
 */
#include "app/cli/option_table.h"

#include "app/build_info.h"
#include "core/level.h"
#include "core/message/category.h"

namespace tessly::app {
namespace {

// Longer explanations stored in long_help; the man page prints them in an indented paragraph under
// the option's one-line help, and --help adds them.
constexpr std::string_view kUuidLong =
    "Matches the channel-UUID column only \u2014 the session that produced the line, not every "
    "line naming it. A peer leg's bridge line, an Other-Leg-Unique-ID field or a system line "
    "mentioning the UUID belongs to another session and is not shown; `--related` follows those "
    "legs.";
// Shared by --fgrep and the PATTERN positional of search, so both point the reader to the same
// scope text.
constexpr std::string_view kFgrepLong =
    "Searches the same field --grep does; see its --help for the scope.";
constexpr std::string_view kGrepLong =
    "Matches the message text only. The parser splits a log line into `uuid | timestamp | "
    "[LEVEL] | source.c:line | message`, and this searches the last field \u2014 not the "
    "channel-UUID column, and not the attached block lines (dialplan regexes, CHANNEL_DATA "
    "dumps, SDP) unless --match-blocks is given. That is deliberate: a term found in a dialplan "
    "regex is the configuration mentioning it, not the call. Entries a narrower scope kept out "
    "are counted and reported on stderr at end of run.";
constexpr std::string_view kMonitorContextLong =
    "With names to include (default,public), a call stays in the table while its context is "
    "still unknown and leaves it once a context outside the list is logged: FreeSWITCH names a "
    "call's context only when the dialplan runs, after the call appeared. With names to exclude "
    "(-internal,-lab) a call leaves once an excluded context is logged. The first dialplan "
    "context of the leg counts, compared exactly.";
constexpr std::string_view kRelatedHelp =
    "Expand to bridged/transferred peer legs of matching sessions";
constexpr std::string_view kCallIdLong =
    "A channel's Call-ID is the one its CHANNEL_DATA dump or a set/export names "
    "(variable_sip_call_id), or the \"call-id:\" of its \"receiving invite\" or \"sending "
    "invite\" line. --related, --session and --calls work as with -u. tail prints a channel "
    "from the entry that names its Call-ID on.";
constexpr std::string_view kJsonLong =
    "Each object carries \"v\": 1 and file, line, timestamp, level, uuid, category, message, "
    "and when there is something to say attached, block, warnings, session (with --session; "
    "tail always) and context. Notes and summaries stay on stderr; colour and --pager do not "
    "apply.";
constexpr std::string_view kCallsLong =
    "A call is an A-leg with the legs linked to it (bridge, originate, loopback, transfer); "
    "conference members are calls of their own. Columns: start, answer, end, duration, ring "
    "time, direction, caller, callee, context, cause, legs, codec, A-leg UUID. A call cut by the "
    "start or end of the scanned logs shows \"-\" for what is unknown and counts as unknown in "
    "the totals, never as failed. With --json, one object per call and a last object with "
    "\"totals\": true.";
constexpr std::string_view kMatchBlocksLong =
    "Widens the pattern scope; see --grep's --help for what it is by default.";

// A flag is a value option without a value_name; the man page uses the empty value_name to print
// no italic argument after the option names.
OptionSpec flag(std::string_view short_name, std::string_view long_name, std::string_view help,
                bool* target) {
    OptionSpec o;
    o.short_name = short_name;
    o.long_name = long_name;
    o.help = help;
    o.target = target;
    return o;
}

// The other fields keep OptionSpec's defaults: no alias, default, environment variable, choices or
// hint.
OptionSpec value(std::string_view short_name, std::string_view long_name,
                 std::string_view value_name, std::string_view help, OptionTarget target) {
    OptionSpec o;
    o.short_name = short_name;
    o.long_name = long_name;
    o.value_name = value_name;
    o.help = help;
    o.target = target;
    return o;
}

// The value name doubles as long_name and there is no short name, so the man page's usage line
// prints the name as it stands, e.g. "[PATTERN]", or "SHELL" when required.
OptionSpec positional(std::string_view value_name, std::string_view help, OptionTarget target) {
    OptionSpec o = value("", value_name, value_name, help, target);
    o.positional = true;
    return o;
}

// This and the two helpers below change one field of a copy, so calls wrap one another around a
// constructor, as in with_hint(value(...), ValueHint::Date).
OptionSpec with_long_help(OptionSpec o, std::string_view long_help) {
    o.long_help = long_help;
    return o;
}

OptionSpec with_default(OptionSpec o, std::string_view default_value) {
    o.default_value = default_value;
    return o;
}

OptionSpec with_hint(OptionSpec o, ValueHint hint) {
    o.hint = hint;
    return o;
}

// Appended to search, read and tail alike; because short name, long name and help then match
// exactly, the man page's grouping gathers them under one "Options of search, read and tail"
// heading instead of three copies.
void add_filter_options(std::vector<OptionSpec>& out, FilterArgs& f) {
    out.push_back(with_long_help(
        value("u", "uuid", "UUID", "UUID substring filter (case-insensitive, repeatable, OR logic)",
              &f.uuid),
        kUuidLong));
    OptionSpec level = value("l", "level", "LEVEL", "Minimum log level", &f.level);
    // Suggestions rather than choices; the man page lists them as "Values:" unless the help text
    // already contains the same comma-separated list.
    level.suggestions = core::kLevelNames.names();
    out.push_back(level);
    OptionSpec category = value("c", "category", "KIND",
                                "Message category filter (repeatable, OR logic)", &f.category);
    category.suggestions = core::kCategoryNames.names();
    out.push_back(category);
    out.push_back(with_long_help(
        value("", "fgrep", "PATTERN", "Fixed string substring search (case-insensitive)", &f.fgrep),
        kFgrepLong));
    out.push_back(
        with_long_help(value("", "grep", "PATTERN", "Regex pattern search", &f.grep), kGrepLong));
    out.push_back(value("", "codec", "NAME",
                        "Codec name in a negotiation or SDP block (repeatable, OR logic)",
                        &f.codec));
    out.push_back(with_long_help(
        flag("", "match-blocks",
             "Also match --fgrep/--grep/PATTERN inside attached block lines (SDP, CHANNEL_DATA)",
             &f.match_blocks),
        kMatchBlocksLong));
    out.push_back(flag("", "blocks",
                       "Expand structured blocks inline (CHANNEL_DATA fields/variables, SDP "
                       "bodies, codec negotiation)",
                       &f.blocks));
    out.push_back(flag("", "session",
                       "Annotate entries with tracked session state (dialplan context, channel "
                       "state, channel name)",
                       &f.session));
    out.push_back(flag("", "stats", "Summary only, no per-entry output", &f.stats));
    out.push_back(flag("", "unclassified", "Report unclassified lines", &f.unclassified));
    out.push_back(flag("n", "line-numbers", "Show line numbers in output", &f.line_numbers));
    out.push_back(with_long_help(
        value("", "call-id", "CALL_ID",
              "SIP Call-ID: the channels that carry it, as if their UUIDs were given with -u "
              "(repeatable, OR logic)",
              &f.call_id),
        kCallIdLong));
    out.push_back(with_long_help(
        flag("", "json", "Print JSON Lines: one object per entry (with --stats, one summary)",
             &f.json),
        kJsonLong));
}

// Kept apart from the filter options because tail does not take --calls; search and read then
// share it and form their own man page group.
void add_calls_option(std::vector<OptionSpec>& out, FilterArgs& f) {
    out.push_back(with_long_help(
        flag("", "calls",
             "One line per call with a matching entry, then totals on stderr (ASR, ACD, causes)",
             &f.calls),
        kCallsLong));
}

// Options are pushed in the order the help, the usage line and the man page list them.
CommandSpec search_command(SearchArgs& s) {
    CommandSpec c{"search", "Search/filter entries across multiple files", Command::Search, {}};
    auto& o = c.options;
    o.push_back(with_hint(
        value("", "from", "FROM", "Start date (progressive tab-complete from filenames)", &s.from),
        ValueHint::Date));
    o.push_back(with_hint(
        value("", "until", "UNTIL", "End date (progressive tab-complete from filenames)", &s.until),
        ValueHint::Date));
    o.push_back(with_hint(
        value("", "on", "DATE", "A single date, shorthand for --from DATE --until DATE", &s.on),
        ValueHint::Date));
    o.push_back(flag("", "today", "Today only, in the machine's local timezone", &s.today));
    o.push_back(flag("y", "yes", "Skip confirmation prompt for large file sets", &s.yes));
    // The default is display text: the man page prints it as "Default: 0.".
    o.push_back(with_default(value("A", "after-context", "N",
                                   "Lines of context to show after each match", &s.after_context),
                             "0"));
    o.push_back(with_default(value("B", "before-context", "N",
                                   "Lines of context to show before each match", &s.before_context),
                             "0"));
    o.push_back(value("C", "context", "N",
                      "Lines of context before and after each match (sets both -A and -B)",
                      &s.context));
    // search and read both use kRelatedHelp, so --related is identical in both and is described
    // once under their shared group.
    o.push_back(flag("", "related", kRelatedHelp, &s.related));
    o.push_back(with_long_help(
        positional("PATTERN", "Fixed-string pattern (case-insensitive); shorthand for --fgrep",
                   &s.pattern),
        kFgrepLong));
    // The File hint marks the value as a path for completion, as the Date hints above do for the
    // three date options.
    o.push_back(with_hint(
        value("", "file", "FILE",
              "Explicit files to scan (overrides --from/--until auto-discovery)", &s.file),
        ValueHint::File));
    add_filter_options(o, s.filter);
    add_calls_option(o, s.filter);
    return c;
}

CommandSpec read_command(ReadArgs& r) {
    CommandSpec c{"read", "Parse and display a single log file", Command::Read, {}};
    c.options.push_back(with_hint(
        positional("FILE", "Log file to read (default: freeswitch.log in --dir, or stdin if `-`)",
                   &r.file),
        ValueHint::File));
    c.options.push_back(flag("", "related", kRelatedHelp, &r.related));
    add_filter_options(c.options, r.filter);
    add_calls_option(c.options, r.filter);
    return c;
}

CommandSpec tail_command(TailArgs& t) {
    CommandSpec c{
        "tail", "Follow the log file and display new entries in color", Command::Tail, {}};
    // Here the default is the string "50", the same text the man page shows as "Default: 50.".
    c.options.push_back(with_default(
        value("", "lines", "LINES", "Number of recent lines to show initially", &t.lines), "50"));
    c.options.push_back(with_hint(
        positional("FILE", "Log file to tail (default: freeswitch.log in --dir)", &t.file),
        ValueHint::File));
    add_filter_options(c.options, t.filter);
    return c;
}

CommandSpec monitor_command(MonitorArgs& m) {
    CommandSpec c{"monitor", "Live TUI dashboard of active calls", Command::Monitor, {}};
    OptionSpec config =
        with_hint(value("", "config", "CONFIG", "Config file path", &m.config), ValueHint::File);
    // The man page prints this as the environment default read when --config is not given.
    config.env = "TESSLY_CONFIG";
    c.options.push_back(config);
    c.options.push_back(with_long_help(
        value("", "context", "CTX",
              "Filter by dialplan context (comma-separated, prefix with - to exclude)", &m.context),
        kMonitorContextLong));
    c.options.push_back(flag("", "dump", "Print call table to stdout and exit (no TUI)", &m.dump));
    c.options.push_back(with_hint(
        positional("FILE", "Log file to tail (default: freeswitch.log in --dir)", &m.file),
        ValueHint::File));
    return c;
}

CommandSpec completions_command(std::string& shell) {
    CommandSpec c{"completions", "Generate shell completion script", Command::Completions, {}};
    OptionSpec s = positional("SHELL", "Shell to generate completions for", &shell);
    // The same five names completion_script is declared to accept; as choices they take precedence
    // over suggestions in the man page's "Values:" list.
    s.choices = {"bash", "elvish", "fish", "powershell", "zsh"};
    // Required positionals are printed without brackets in the usage lines, so the synopsis reads
    // "completions [OPTIONS] SHELL".
    s.required = true;
    c.options.push_back(s);
    return c;
}

CommandSpec date_candidates_command(std::string& word) {
    CommandSpec c{kDateCandidatesCommand,
                  "Print the dates a shell completes WORD to",
                  Command::DateCandidates,
                  {}};
    c.options.push_back(positional("WORD", "The date typed so far", &word));
    // Hidden commands are dropped by public_program, which man_page applies before writing, so
    // this one never appears in the manual.
    c.hidden = true;
    return c;
}

}  // namespace

// Takes the spec by value and returns the copy with every hidden command erased; the caller's
// spec, with its hidden commands, is left as it was.
ProgramSpec public_program(ProgramSpec program) {
    std::erase_if(program.commands, [](const CommandSpec& c) { return c.hidden; });
    return program;
}

ProgramSpec program_spec(Cli& cli) {
    // The version text and the about line feed the man page's NAME section and the program's help.
    ProgramSpec p{"tessly", version_text(), "FreeSWITCH log file query tool", {}, {}};
    OptionSpec dir =
        with_hint(value("", "dir", "DIR", "Log directory", &cli.dir), ValueHint::Directory);
    // default_log_dir in the man page reads this value back to name the files under FILES, so
    // changing it here changes those paths too.
    dir.default_value = "/var/log/freeswitch";
    dir.env = "TESSLY_DIR";
    p.options.push_back(dir);
    // Choices come from the same name table that color_choice parses, so the documented values and
    // the accepted ones cannot drift apart.
    OptionSpec color = with_default(
        value("", "color", "COLOR", "Color output: auto, always, never", &cli.color), "auto");
    color.choices = kColorChoiceNames.names();
    p.options.push_back(color);
    OptionSpec pager =
        flag("", "pager", "Pipe output through a pager (`$TESSLY_PAGER`, default `less -RFX`)",
             &cli.pager);
    // With the alias, --less is accepted as --pager; the man page lists both after -- in one
    // entry.
    pager.alias = "less";
    p.options.push_back(pager);

    // list has no options, so its usage has neither "[OPTIONS]" nor positionals; the push order
    // here is the order of SYNOPSIS and COMMANDS.
    p.commands.push_back({"list", "List log files with dates and sizes", Command::List, {}});
    p.commands.push_back(search_command(cli.search));
    p.commands.push_back(read_command(cli.read));
    p.commands.push_back(tail_command(cli.tail));
    p.commands.push_back(monitor_command(cli.monitor));
    p.commands.push_back(completions_command(cli.shell));
    p.commands.push_back(date_candidates_command(cli.date_word));
    return p;
}

// Plain text appended after the generated help, kept by hand apart from the man page's ENVIRONMENT
// section.
std::string_view help_footer() {
    return "Environment:\n"
           "  TESSLY_DIR           default of --dir\n"
           "  TESSLY_PAGER         pager command for --pager (default: less -RFX)\n"
           "  TESSLY_CONFIRM_SIZE  size above which search asks before scanning\n"
           "  TESSLY_CONFIG        default of monitor --config\n"
           "  TESSLY_LOG           diagnostics filter: a level (trace, debug, info, warn, error,\n"
           "                       off) and/or target=level pairs, e.g. tessly::prescan=debug;\n"
           "                       default warn\n"
           "  TESSLY_LOG_STYLE     colour of diagnostics: auto, always, never\n"
           "  NO_COLOR             when set and not empty, --color auto and TESSLY_LOG_STYLE\n"
           "                       auto mean never (--color always still colours)\n"
           "\n"
           "Exit status: 0 success, 1 error, 2 invalid arguments.";
}

// A string the name table does not recognise, such as "sometimes", yields an empty result and
// falls back to Auto; "never" maps to its own choice.
ColorChoice Cli::color_choice() const {
    return kColorChoiceNames.parse(color).value_or(ColorChoice::Auto);
}

}  // namespace tessly::app
