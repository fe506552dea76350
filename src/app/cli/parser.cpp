/*
 * Turns the argument list into a Cli record by binding the option table from program_spec to a
 * CLI11 app, where each table row becomes an option whose target points into a local Cli and each
 * command becomes a subcommand. Help is laid out by HelpFormatter, and asks_long_help decides,
 * before any option is built, whether descriptions carry their long paragraph. Once CLI11 accepts
 * the arguments, the parsed subcommand sets the command tag, and output_conflict refuses
 * combinations that each option allows on its own. Errors leave as a UsageError built by
 * syntax_error, which holds the message, the usage line of the command reached and a pointer to
 * the help.
 */
#include "app/cli/parser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <ostream>

#include "app/cli/option_table.h"
#include "app/error.h"

namespace tessly::app {
namespace {

// Builds the name string CLI11 expects. A positional is its bare name. Other options join the
// short name, long name and alias with commas, so short u, long uuid and no alias give
// "-u,--uuid".
std::string option_names(const OptionSpec& o) {
    if (o.positional) return std::string(o.long_name);
    std::string names;
    if (!o.short_name.empty()) names += "-" + std::string(o.short_name) + ",";
    names += "--" + std::string(o.long_name);
    if (!o.alias.empty()) names += ",--" + std::string(o.alias);
    return names;
}

// Only the full --help gets the long paragraph, after a blank line; -h shows the one-line help
// alone.
std::string description(const OptionSpec& o, bool long_help) {
    std::string d(o.help);
    if (long_help && !o.long_help.empty()) d += "\n\n" + std::string(o.long_help);
    return d;
}

// The numeric conversion would wrap "-3" around; counts are digits only.
CLI::Validator unsigned_integer() {
    // Accepts one to 19 decimal digits, so every accepted value is below 10^19 and fits in 64
    // bits. A sign, a space or an empty value gives the message, e.g. "'-3' is not an unsigned
    // integer". The empty second argument leaves the validator without a description in help.
    return CLI::Validator(
        [](std::string& value) -> std::string {
            const bool digits = !value.empty() && value.size() <= 19 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            return digits ? "" : "'" + value + "' is not an unsigned integer";
        },
        "");
}

// Binds one table row to CLI11. Repeatable options take one value per
// occurrence, as `-u A -u B`.
void add_option(CLI::App& app, const OptionSpec& row, bool long_help) {
    const std::string names = option_names(row);
    const std::string desc = description(row, long_help);
    // Each target type picks its binding. Optional targets go through a callback that assigns only
    // when the option appears, so an absent option leaves them empty. Vectors refuse extra args,
    // so each occurrence takes exactly one value.
    CLI::Option* opt = std::visit(
        [&](auto* target) -> CLI::Option* {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, bool>) {
                return app.add_flag(names, *target, desc);
            } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                return app.add_option_function<std::string>(
                    names, [target](const std::string& v) { *target = v; }, desc);
            } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
                return app.add_option_function<std::uint64_t>(
                    names, [target](const std::uint64_t& v) { *target = v; }, desc);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                return app.add_option(names, *target, desc)->allow_extra_args(false);
            } else {
                return app.add_option(names, *target, desc);
            }
        },
        row.target);
    // Plain and optional counts both get the digits-only check on the raw text before it is
    // converted.
    if (std::holds_alternative<std::uint64_t*>(row.target) ||
        std::holds_alternative<std::optional<std::uint64_t>*>(row.target))
        opt->check(unsigned_integer());
    if (!row.value_name.empty()) opt->type_name(std::string(row.value_name));
    if (!row.default_value.empty()) opt->default_str(std::string(row.default_value));
    if (!row.env.empty()) opt->envname(std::string(row.env));
    // Choices are enforced by IsMember with its own description blanked and are listed once in the
    // option's text instead; choices a and b add " [possible values: a, b]".
    if (!row.choices.empty()) {
        std::string values;
        for (auto c : row.choices) values += (values.empty() ? "" : ", ") + std::string(c);
        opt->check(CLI::IsMember(std::vector<std::string>(row.choices.begin(), row.choices.end()))
                       .description(""));
        opt->description(opt->get_description() + " [possible values: " + values + "]");
    }
    if (row.required) opt->required();
}

// The top-level usage is fixed. A command's usage lists its positionals in table order, a required
// one as <NAME> and an optional one as [NAME].
std::string usage(const ProgramSpec& program, const CommandSpec* command) {
    std::string u = "Usage: " + std::string(program.name);
    if (!command) return u + " [OPTIONS] <COMMAND>";
    u += " " + std::string(command->name) + " [OPTIONS]";
    for (const auto& o : command->options)
        if (o.positional)
            u += o.required ? " <" + std::string(o.long_name) + ">"
                            : " [" + std::string(o.long_name) + "]";
    return u;
}

// Help in the layout operators know from other tools: "-u, --uuid <UUID>"
// with defaults, environment variables and accepted values after the text.
class HelpFormatter : public CLI::Formatter {
  public:
    // Lists short names before long ones, each with its dashes, giving "-u, --uuid"; a positional
    // shows only its name.
    std::string make_option_name(const CLI::Option* opt, bool is_positional) const override {
        if (is_positional) return opt->get_name(true, false);
        std::string names;
        for (const auto& s : opt->get_snames()) names += (names.empty() ? "-" : ", -") + s;
        for (const auto& l : opt->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
        return names;
    }
    // Flags (type size 0), positionals and options without a value name get no value placeholder.
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (opt->get_type_size() == 0 || opt->get_positional() || opt->get_type_name().empty())
            return {};
        return " <" + opt->get_type_name() + ">";
    }
    // Choices were already written into the description when the option was added, so only the
    // default and the environment variable are appended here.
    std::string make_option_desc(const CLI::Option* opt) const override {
        std::string d = opt->get_description();
        if (!opt->get_default_str().empty()) d += " [default: " + opt->get_default_str() + "]";
        if (!opt->get_envname().empty()) d += " [env: " + opt->get_envname() + "]";
        return d;
    }
};

// Only the exact word --help asks for the long paragraphs, not -h, and a --help after "--" is a
// value, not a request. So ["search","--help"] gives true and ["--","--help"] gives false.
bool asks_long_help(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--") return false;
        if (a == "--help") return true;
    }
    return false;
}

// The parser's message (which may run over several lines), the usage line and a pointer to
// the help.
UsageError syntax_error(const std::string& message, const ProgramSpec& program,
                        const CommandSpec* command) {
    // Splits "error: " plus the message at each line feed. "error: a\nb" yields "error: a" and
    // "b", followed by a blank line, the usage, a blank line and the help hint.
    std::vector<std::string> lines;
    const std::string text = "error: " + message;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
        lines.push_back(text.substr(start, feed - start));
    lines.push_back(text.substr(start));
    lines.insert(lines.end(),
                 {"", usage(program, command), "", "For more information, try '--help'."});
    return UsageError(std::move(lines));
}

// Only search, read and tail carry filter options. Other commands yield null, so output_conflict
// accepts them as they are.
const FilterArgs* filter_args(const Cli& cli) {
    switch (cli.command) {
        case Command::Search:
            return &cli.search.filter;
        case Command::Read:
            return &cli.read.filter;
        case Command::Tail:
            return &cli.tail.filter;
        default:
            return nullptr;
    }
}

// Options that the parser accepts one by one but that make no sense together.
std::optional<std::string> output_conflict(const Cli& cli) {
    const FilterArgs* f = filter_args(cli);
    if (!f) return std::nullopt;
    for (const auto& id : f->call_id)
        if (id.empty()) return "--call-id needs a Call-ID; the empty value names no call";
    // The channels are found in a first pass over the input, and a pipe cannot be read twice.
    if (cli.command == Command::Read && !f->call_id.empty() && cli.read.file == "-")
        return "--call-id needs a file; standard input can be read only once";
    // The checks below concern --calls only: --stats clashes with it for every filtering command,
    // the context options only under search.
    if (!f->calls) return std::nullopt;
    if (f->stats) return "--calls cannot be used with --stats";
    if (cli.command == Command::Search) {
        const SearchArgs& s = cli.search;
        if (s.context) return "--calls cannot be used with -C/--context";
        if (s.after_context) return "--calls cannot be used with -A/--after-context";
        if (s.before_context) return "--calls cannot be used with -B/--before-context";
    }
    return std::nullopt;
}

}  // namespace

std::optional<Cli> parse_command_line(const std::vector<std::string>& args, std::ostream& out) {
    // The table's targets point into this record, so it must stay in place while app parses; it is
    // returned only after parsing is done.
    Cli cli;
    const ProgramSpec program = program_spec(cli);
    // Decided before the options are added, because each description is fixed when its row is
    // bound.
    const bool long_help = asks_long_help(args);

    CLI::App app{std::string(program.about), std::string(program.name)};
    app.set_help_flag("-h,--help", "Print help (see more with '--help')");
    app.set_version_flag("-V,--version",
                         std::string(program.name) + " " + std::string(program.version),
                         "Print version");
    app.footer(std::string(help_footer()) + "\n");
    app.fallthrough();  // global options are accepted after the command name too
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(32);
    formatter->label("Positionals", "Arguments");
    formatter->label("SUBCOMMAND", "COMMAND");
    formatter->label("SUBCOMMANDS", "COMMANDS");
    formatter->label("Subcommands", "Commands");
    app.formatter(formatter);
    for (const auto& o : program.options) add_option(app, o, long_help);

    std::vector<std::pair<CLI::App*, const CommandSpec*>> commands;
    for (const auto& c : program.commands) {
        CLI::App* sub = app.add_subcommand(std::string(c.name), std::string(c.about));
        sub->set_help_flag("-h,--help", "Print help (see more with '--help')");
        // An empty group hides the command from CLI11's help listing, while it is still parsed.
        if (c.hidden) sub->group("");
        for (const auto& o : c.options) add_option(*sub, o, long_help);
        commands.emplace_back(sub, &c);
    }
    // Allows at most one command. Zero is let through CLI11 so that a missing command is reported
    // below with the top-level usage.
    app.require_subcommand(0, 1);

    const CommandSpec* parsed = nullptr;
    // Records the table row of the subcommand CLI11 marked as parsed, so errors and the result can
    // name it.
    auto find_parsed = [&] {
        for (auto [sub, command] : commands)
            if (sub->parsed()) parsed = command;
    };

    // CLI11's vector overload of parse consumes arguments from the back, so it must be given them
    // in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();  // the help of the command named, if any
        return std::nullopt;
    } catch (const CLI::CallForVersion&) {
        out << program.name << " " << program.version << "\n";
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // An error after the command name shows that command's usage; an error before it falls
        // back to the top-level usage.
        find_parsed();
        throw syntax_error(e.what(), program, parsed);
    }

    find_parsed();
    if (!parsed)
        throw syntax_error("a subcommand is required but one was not provided", program, nullptr);
    // The record's fields were filled through the table's pointers; only the command tag is set
    // here from the parsed row.
    cli.command = parsed->command;
    // The legs are found in a first pass over the input, and a pipe cannot be read twice.
    if (cli.command == Command::Read && cli.read.related && cli.read.file == "-")
        throw syntax_error("--related needs a file; standard input can be read only once", program,
                           parsed);
    if (auto conflict = output_conflict(cli)) throw syntax_error(*conflict, program, parsed);
    return cli;
}

}  // namespace tessly::app
