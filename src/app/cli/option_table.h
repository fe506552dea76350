#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cli/cli.h"

namespace tessly::app {

// Where a parsed value goes. The table is built over a `Cli` record, so the
// same declaration drives the parser (which writes through these pointers),
// the help texts and the completion scripts (which ignore them).
using OptionTarget =
    std::variant<bool*, std::string*, std::optional<std::string>*, std::vector<std::string>*,
                 std::uint64_t*, std::optional<std::uint64_t>*>;

// What a shell should offer for an option's value: Date is the rotation stamps of the log
// files, offered a level at a time.
enum class ValueHint { None, File, Directory, Date };

struct OptionSpec {
    std::string_view short_name;  // "u" for -u, empty when there is none
    std::string_view long_name;   // "uuid" for --uuid; for a positional, its value name
    std::string_view alias;       // a second visible long name ("less" for --pager)
    std::string_view value_name;  // "UUID"; empty for a flag
    std::string_view help;
    std::string_view long_help;  // the paragraph --help adds after a blank line
    std::string_view default_value;
    std::string_view env;
    std::vector<std::string_view> choices;      // the only values the parser accepts
    std::vector<std::string_view> suggestions;  // values completion offers; checked elsewhere
    ValueHint hint = ValueHint::None;
    bool positional = false;
    bool required = false;
    OptionTarget target;

    bool is_flag() const { return std::holds_alternative<bool*>(target); }
    bool repeats() const { return std::holds_alternative<std::vector<std::string>*>(target); }
};

struct CommandSpec {
    std::string_view name;
    std::string_view about;
    Command command;
    std::vector<OptionSpec> options;
    bool hidden = false;  // a helper of the completion scripts: no help, not completed
};

struct ProgramSpec {
    std::string_view name;
    std::string_view version;
    std::string_view about;
    std::vector<OptionSpec> options;  // global: accepted before and after the command
    std::vector<CommandSpec> commands;
};

// The whole command line of tessly, bound to `cli`.
ProgramSpec program_spec(Cli& cli);

// The command line as users see it in help texts, the man page and completion scripts: without
// the hidden helper commands of those scripts.
ProgramSpec public_program(ProgramSpec program);

// The name of the hidden command that prints date candidates; the scripts run
// `tessly [--dir DIR] __complete-date -- WORD`.
constexpr std::string_view kDateCandidatesCommand = "__complete-date";

// The closing text of the top-level help: environment variables.
std::string_view help_footer();

}  // namespace tessly::app
