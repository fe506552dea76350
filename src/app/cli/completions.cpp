/*
 * Generates tab-completion scripts for bash, zsh, fish, elvish and PowerShell from a ProgramSpec
 * of global options and commands. completion_script first passes the declared spec through
 * public_program and then picks a writer by shell name. Every writer walks the same data:
 * options_of puts a command's options before the global ones, flag_names gives each spelling of an
 * option, and values_of gives its fixed choices or else its suggestions. For date-valued options,
 * the bash, zsh and fish scripts define a function that runs the program itself with
 * kDateCandidatesCommand, adding --dir when the line holds one.
 */
#include "app/cli/completions.h"

#include <fmt/core.h>

#include <vector>

namespace tessly::app {
namespace {

// Scans left to right and resumes after each match, so matches never overlap and inserted text is
// never rescanned: replacing "'" with "''" in "a'b" gives "a''b".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size())
        out.append(text.substr(pos, hit - pos)).append(to);
    out.append(text.substr(pos));
    return out;
}

// Between single quotes (the text must be escaped for its shell already).
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.append(1, '\'').append(text).append(1, '\'');
    return out;
}

// The separator test looks at the output so far, so leading empty words add no separator: {"",
// "a"} joins to "a".
std::string join(const std::vector<std::string_view>& words, std::string_view sep = " ") {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += sep;
        out += w;
    }
    return out;
}

// Every option that applies after `command` (nullptr: before any command).
// Global options are accepted on both sides of the command name.
std::vector<const OptionSpec*> options_of(const ProgramSpec& p, const CommandSpec* command) {
    std::vector<const OptionSpec*> out;
    // Command options come first, which fixes the order of candidates in every generated script.
    if (command)
        for (const auto& o : command->options) out.push_back(&o);
    for (const auto& o : p.options) out.push_back(&o);
    return out;
}

// Yields "-x" when a short name exists, then "--long", then "--alias" when one exists; the writers
// emit one entry per spelling.
std::vector<std::string> flag_names(const OptionSpec& o) {
    std::vector<std::string> names;
    if (!o.short_name.empty()) names.push_back("-" + std::string(o.short_name));
    names.push_back("--" + std::string(o.long_name));
    if (!o.alias.empty()) names.push_back("--" + std::string(o.alias));
    return names;
}

// Fixed choices win; only when there are none are the suggestions offered, which may also be
// empty.
const std::vector<std::string_view>& values_of(const OptionSpec& o) {
    return o.choices.empty() ? o.suggestions : o.choices;
}

// The long names of the options of `command` whose values are dates ("--from", ...).
std::vector<std::string> date_options(const CommandSpec& command) {
    std::vector<std::string> names;
    for (const auto& o : command.options)
        if (o.hint == ValueHint::Date) names.push_back("--" + std::string(o.long_name));
    return names;
}

// ---- bash -----------------------------------------------------------------

std::string bash_value_case(const ProgramSpec& p, const CommandSpec* command) {
    // Completes the value after an option that takes one, keyed on the previous word; positionals,
    // flags and date options are skipped, the latter being handled earlier on the raw line by
    // bash_date_case. Each arm returns at once so the word list after the case is not offered.
    std::string out = "    case \"$prev\" in\n";
    for (const OptionSpec* o : options_of(p, command)) {
        if (o->positional || o->is_flag() || o->hint == ValueHint::Date) continue;
        std::string action;
        if (!values_of(*o).empty())
            action =
                fmt::format("COMPREPLY=($(compgen -W \"{}\" -- \"$cur\"))", join(values_of(*o)));
        else if (o->hint == ValueHint::Directory)
            action = "COMPREPLY=($(compgen -d -- \"$cur\"))";
        else if (o->hint == ValueHint::File)
            action = "COMPREPLY=($(compgen -f -- \"$cur\"))";
        else
            action = "COMPREPLY=()";
        std::string names;
        // All spellings share one arm, for example "-x|--long|--alias) COMPREPLY=(...); return 0
        // ;;".
        for (const auto& n : flag_names(*o)) names += (names.empty() ? "" : "|") + n;
        out += fmt::format("        {}) {}; return 0 ;;\n", names, action);
    }
    return out + "    esac\n";
}

// The words offered where no option value is expected: positional values, every option spelling,
// -h and --help, and at top level also -V, --version and the command names, joined by single
// spaces for compgen -W.
std::string bash_words(const ProgramSpec& p, const CommandSpec* command) {
    std::vector<std::string> words;
    for (const OptionSpec* o : options_of(p, command)) {
        if (o->positional) {
            for (auto v : values_of(*o)) words.emplace_back(v);
            continue;
        }
        for (auto& n : flag_names(*o)) words.push_back(n);
    }
    words.insert(words.end(), {"-h", "--help"});
    if (!command) {
        words.insert(words.end(), {"-V", "--version"});
        for (const auto& c : p.commands) words.emplace_back(c.name);
    }
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Dates hold ":", where bash splits words (COMP_WORDBREAKS), so the date options are
// recognised on the line up to the cursor ("--from 2024-03-05T14:0", "--from=2024"), and the
// candidates lose what lies before the word bash completes.
constexpr std::string_view kBashDates = R"sh(
# The dates of the rotated files in --dir (or TESSLY_DIR, or the default), a level at a time.
_{0}_dates() {{
    local value="${{word#--*=}}" dir="" j c
    local keep="${{word%"$cur"}}" before="${{word%"$value"}}"
    for (( j = 1; j < COMP_CWORD; j++ )); do
        if [[ "${{COMP_WORDS[j]}}" == --dir ]]; then
            dir="${{COMP_WORDS[j+1]}}"
            [[ "$dir" == "=" ]] && dir="${{COMP_WORDS[j+2]}}"
        fi
    done
    local args=({1} -- "$value")
    [[ -n "$dir" ]] && args=(--dir "${{dir/#\~/$HOME}}" "${{args[@]}}")
    local IFS=$'\n'
    local dates=($("${{COMP_WORDS[0]}}" "${{args[@]}}" 2>/dev/null))
    COMPREPLY=()
    for c in "${{dates[@]}}"; do
        c="$before$c"
        COMPREPLY+=("${{c#"$keep"}}")
    done
    compopt -o nospace 2>/dev/null
}}
)sh";

// Returns nothing for a command without date options, so no empty case statement is written. The
// arm tests $opt, which the script takes from COMP_LINE because bash splits dates at ':'.
std::string bash_date_case(std::string_view program, const CommandSpec& command) {
    const auto names = date_options(command);
    if (names.empty()) return {};
    std::string patterns;
    for (const auto& n : names) patterns += (patterns.empty() ? "" : "|") + n;
    return fmt::format("        case \"$opt\" in {}) _{}_dates; return 0 ;; esac\n", patterns,
                       program);
}

// The generated script finds the command by walking the earlier words: a global option that takes
// a value skips the next word, so that value is not read as a command name, and the first command
// name found selects the arm.
std::string bash(const ProgramSpec& p) {
    std::string commands, takes_value;
    std::vector<std::string_view> names;
    for (const auto& c : p.commands) names.push_back(c.name);
    commands = join(names, "|");
    std::vector<std::string> value_flags;
    for (const auto& o : p.options)
        if (!o.is_flag())
            for (auto& n : flag_names(o)) value_flags.push_back(std::move(n));
    // The string_views built here point into value_flags, which outlives the call to join.
    takes_value = join({value_flags.begin(), value_flags.end()}, "|");

    std::string out = fmt::format("# bash completion for {}\n", p.name);
    // Braces in the template are doubled because it goes through fmt::format with {0} as the
    // program name and {1} as the date-candidates command.
    out += fmt::format(kBashDates, p.name, kDateCandidatesCommand);
    out += fmt::format(R"(
_{0}() {{
    local cur prev cmd="" i
    cur="${{COMP_WORDS[COMP_CWORD]}}"
    prev=""
    (( COMP_CWORD > 0 )) && prev="${{COMP_WORDS[COMP_CWORD-1]}}"
    # The blank-separated word before the cursor and the option before it, as typed.
    local line="${{COMP_LINE:0:COMP_POINT}}" word opt
    word="${{line##*[[:space:]]}}"
    opt="${{line%"$word"}}"
    opt="${{opt%"${{opt##*[![:space:]]}}"}}"
    opt="${{opt##*[[:space:]]}}"
    [[ "$word" == --*=* ]] && opt="${{word%%=*}}"
    for (( i = 1; i < COMP_CWORD; i++ )); do
        case "${{COMP_WORDS[i]}}" in
            {1}) (( i++ )) ;;
            {2}) cmd="${{COMP_WORDS[i]}}"; break ;;
        esac
    done
    case "$cmd" in
)",
                       p.name, takes_value, commands);
    // An empty $cmd means no command has been typed yet: global option values first, then global
    // words and command names.
    out += "    \"\")\n" + bash_value_case(p, nullptr);
    out += fmt::format("        COMPREPLY=($(compgen -W \"{}\" -- \"$cur\")) ;;\n",
                       bash_words(p, nullptr));
    for (const auto& c : p.commands) {
        out +=
            fmt::format("    {})\n", c.name) + bash_date_case(p.name, c) + bash_value_case(p, &c);
        out += fmt::format("        COMPREPLY=($(compgen -W \"{}\" -- \"$cur\")) ;;\n",
                           bash_words(p, &c));
    }
    out += fmt::format(R"(    esac
    return 0
}}
complete -F _{0} -o bashdefault -o default {0}
)",
                       p.name);
    return out;
}

// ---- zsh ------------------------------------------------------------------

std::string zsh_quote(std::string_view text) {
    std::string s = replace_all(text, "\\", "\\\\");
    s = replace_all(s, "'", "'\\''");
    s = replace_all(s, "[", "\\[");
    s = replace_all(s, "]", "\\]");
    s = replace_all(s, ":", "\\:");
    return replace_all(s, "\n", " ");
}

// The action field of an _arguments spec: a parenthesised word list, the date function,
// directories or files; a single space makes zsh expect a value without listing any candidates.
std::string zsh_action(const ProgramSpec& p, const OptionSpec& o) {
    if (!values_of(o).empty()) return fmt::format("({})", join(values_of(o)));
    if (o.hint == ValueHint::Date) return fmt::format("_{}_dates", p.name);
    if (o.hint == ValueHint::Directory) return "_files -/";
    if (o.hint == ValueHint::File) return "_files";
    return " ";
}

std::string zsh_arguments(const ProgramSpec& p, const CommandSpec* command,
                          std::string_view indent) {
    std::string out;
    for (const OptionSpec* o : options_of(p, command)) {
        const std::string help = zsh_quote(o->help);
        if (o->positional) {
            // A required positional becomes ':name:action' and an optional one '::name:action'.
            out += fmt::format("{}'{}:{}:{}' \\\n", indent, o->required ? "" : ":",
                               zsh_quote(o->long_name), zsh_action(p, *o));
            continue;
        }
        // One spec per spelling; '*' lets a repeatable option appear again. A two-byte name such
        // as "-x" gets '+', so its value may be attached or follow as the next word; a long name
        // gets '=', allowing "--long=value" or a separate word.
        for (const auto& n : flag_names(*o)) {
            const std::string repeat = o->repeats() ? "*" : "";
            if (o->is_flag())
                out += fmt::format("{}'{}{}[{}]' \\\n", indent, repeat, n, help);
            else
                out +=
                    fmt::format("{}'{}{}{}[{}]:{}:{}' \\\n", indent, repeat, n,
                                n.size() == 2 ? "+" : "=", help, o->value_name, zsh_action(p, *o));
        }
    }
    // '(- *)' makes help exclude every other option and argument once it is given.
    out += fmt::format("{}'(- *)'{{-h,--help}}'[Print help]' \\\n", indent);
    return out;
}

// The dates of the rotated files in --dir (or TESSLY_DIR, or the default), a level at a time,
// without a suffix so that the next level can follow. The words of the whole line were kept
// before the command's own _arguments shifted them.
constexpr std::string_view kZshDates = R"sh(_{0}_dates() {{
    local dir i
    local -a dates
    for (( i = 2; i < $#_{0}_words; i++ )); do
        case $_{0}_words[i] in
            (--dir) dir=$_{0}_words[i+1] ;;
            (--dir=*) dir=${{_{0}_words[i]#--dir=}} ;;
        esac
    done
    dir=${{dir/#\~/$HOME}}
    dates=(${{(f)"$($_{0}_words[1] ${{dir:+--dir}} ${{dir:+$dir}} {1} -- $PREFIX 2>/dev/null)"}})
    compadd -S '' -a dates
}}

)sh";

// The full word list is copied into _<name>_words before _arguments -C narrows words to the
// command's own, so the date function still sees a --dir given before the command. The commands
// state offers command names through _describe, and the args state dispatches on $line[1] to that
// command's _arguments. The closing test runs the function when it was autoloaded from fpath and
// otherwise registers it with compdef.
std::string zsh(const ProgramSpec& p) {
    std::string out = fmt::format("#compdef {0}\n\n", p.name);
    out += fmt::format(kZshDates, p.name, kDateCandidatesCommand);
    out += fmt::format("_{0}() {{\n", p.name);
    out += "    local curcontext=\"$curcontext\" state line\n    typeset -A opt_args\n";
    out += fmt::format("    local -a _{0}_words\n    _{0}_words=(\"${{words[@]}}\")\n\n", p.name);
    // -A: options after the command name are left to the command's own _arguments.
    out += "    _arguments -C -s -A \"-*\" \\\n" + zsh_arguments(p, nullptr, "        ");
    out += "        '(- *)'{-V,--version}'[Print version]' \\\n";
    out += "        ':command:->commands' \\\n        '*:: :->args' && return 0\n\n";
    out += "    case $state in\n    commands)\n        local -a commands\n        commands=(\n";
    for (const auto& c : p.commands)
        out += fmt::format("            '{}:{}'\n", c.name, zsh_quote(c.about));
    out +=
        fmt::format("        )\n        _describe -t commands '{} commands' commands ;;\n", p.name);
    out += "    args)\n        case $line[1] in\n";
    for (const auto& c : p.commands) {
        out += fmt::format("        {})\n            _arguments -s \\\n", c.name);
        out += zsh_arguments(p, &c, "                ");
        out += "                && return 0 ;;\n";
    }
    out += "        esac ;;\n    esac\n}\n\n";
    out += fmt::format(
        "if [ \"$funcstack[1]\" = \"_{0}\" ]; then\n    _{0} \"$@\"\nelse\n    compdef _{0} "
        "{0}\nfi\n",
        p.name);
    return out;
}

// ---- fish -----------------------------------------------------------------

std::string fish_quote(std::string_view text) {
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote stays
    // single; newlines become spaces and the result is wrapped in single quotes.
    const std::string s = replace_all(text, "\\", "\\\\");
    return quoted(replace_all(replace_all(s, "'", "\\'"), "\n", " "));
}

// Emits one fish complete line, or an empty string for a positional without values. -r makes the
// option require a value; -f turns off file candidates except where -F asks for files.
std::string fish_option(const ProgramSpec& p, const OptionSpec& o, const std::string& condition) {
    std::string line = "complete -c " + std::string(p.name) + condition;
    if (o.positional) {
        if (values_of(o).empty()) return "";
        return line + " -f -a " + fish_quote(join(values_of(o))) + "\n";
    }
    if (!o.short_name.empty()) line += " -s " + std::string(o.short_name);
    line += " -l " + std::string(o.long_name);
    if (!o.alias.empty()) line += " -l " + std::string(o.alias);
    line += " -d " + fish_quote(o.help);
    if (!o.is_flag()) {
        line += " -r";
        if (!values_of(o).empty())
            line += " -f -a " + fish_quote(join(values_of(o)));
        else if (o.hint == ValueHint::Directory)
            line += " -f -a '(__fish_complete_directories)'";
        else if (o.hint == ValueHint::Date)
            line += fmt::format(" -f -a '(__{}_dates)'", p.name);
        else if (o.hint == ValueHint::File)
            line += " -F";
        else
            line += " -f";
    }
    return line + "\n";
}

// The dates of the rotated files in --dir (or TESSLY_DIR, or the default), a level at a time.
// fish closes a lone candidate with a blank, so a date that is not whole yet comes with the
// level after it: the common part is inserted and the next level can follow.
constexpr std::string_view kFishDates = R"sh(function __{0}_dates
    set -l tokens (commandline -opc)
    set -l dir
    for i in (seq 2 (count $tokens))
        switch $tokens[$i]
            case --dir
                set -q tokens[(math $i + 1)]; and set dir $tokens[(math $i + 1)]
            case '--dir=*'
                set dir (string replace -- --dir= '' $tokens[$i])
        end
    end
    set -l args {1} --
    test -n "$dir"; and set args --dir (string replace -r -- '^~' $HOME $dir) $args
    set -l word (string replace -r -- '^--[^=]*=' '' (commandline -ct))
    set -l dates ($tokens[1] $args "$word" 2>/dev/null)
    if test (count $dates) -eq 1; and test (string length -- $dates[1]) -lt 19
        set dates $dates ($tokens[1] $args $dates[1] 2>/dev/null)
    end
    printf '%s\n' $dates
end
)sh";

std::string fish(const ProgramSpec& p) {
    std::string out = "# fish completion for " + std::string(p.name) + "\n";
    out += fmt::format(kFishDates, p.name, kDateCandidatesCommand);
    // Only -V and the command names carry this condition, so they stop being offered once a
    // command is typed; global options and -h are offered everywhere.
    const std::string top = " -n __fish_use_subcommand";
    for (const auto& o : p.options) out += fish_option(p, o, "");
    out += fmt::format("complete -c {} -s h -l help -d 'Print help'\n", p.name);
    out += fmt::format("complete -c {}{} -s V -l version -d 'Print version'\n", p.name, top);
    for (const auto& c : p.commands)
        out += fmt::format("complete -c {}{} -f -a {} -d {}\n", p.name, top, c.name,
                           fish_quote(c.about));
    for (const auto& c : p.commands) {
        const std::string cond = " -n '__fish_seen_subcommand_from " + std::string(c.name) + "'";
        // Each command's own options are offered only once that command appears on the line.
        for (const auto& o : c.options) out += fish_option(p, o, cond);
    }
    return out;
}

// ---- elvish ---------------------------------------------------------------

std::string single_quoted(std::string_view text) {
    // Doubling a single quote is the escape inside single quotes in both elvish and PowerShell,
    // the two writers that use this.
    return quoted(replace_all(replace_all(text, "'", "''"), "\n", " "));
}

// The same word set as bash_words, each paired with its help text; the generated cand pads the
// display to 14 columns before the description.
std::string elvish_candidates(const ProgramSpec& p, const CommandSpec* command) {
    std::string out;
    for (const OptionSpec* o : options_of(p, command)) {
        if (o->positional) {
            for (auto v : values_of(*o))
                out += fmt::format("            cand {} {}\n", v, single_quoted(o->help));
            continue;
        }
        for (const auto& n : flag_names(*o))
            out += fmt::format("            cand {} {}\n", n, single_quoted(o->help));
    }
    out += "            cand -h 'Print help'\n            cand --help 'Print help'\n";
    if (!command) {
        out += "            cand -V 'Print version'\n            cand --version 'Print version'\n";
        for (const auto& c : p.commands)
            out += fmt::format("            cand {} {}\n", c.name, single_quoted(c.about));
    }
    return out;
}

// The generated completer builds a key from the program name and each leading word that does not
// start with '-', excluding the word being typed, joined by ';', and looks it up in the map: "prog
// search --f" gives "prog;search".
std::string elvish(const ProgramSpec& p) {
    std::string out = fmt::format(R"(use builtin;
use str;

set edit:completion:arg-completer[{0}] = {{|@words|
    fn spaces {{|n|
        builtin:repeat $n ' ' | str:join ''
    }}
    fn cand {{|text desc|
        edit:complex-candidate $text &display=$text' '(spaces (- 14 (wcswidth $text)))$desc
    }}
    var command = '{0}'
    for word $words[1..-1] {{
        if (str:has-prefix $word '-') {{
            break
        }}
        set command = $command';'$word
    }}
    var completions = [
)",
                                  p.name);
    out += fmt::format("        &'{}'= {{\n{}        }}\n", p.name, elvish_candidates(p, nullptr));
    for (const auto& c : p.commands)
        out += fmt::format("        &'{};{}'= {{\n{}        }}\n", p.name, c.name,
                           elvish_candidates(p, &c));
    out += "    ]\n    $completions[$command]\n}\n";
    return out;
}

// ---- powershell -----------------------------------------------------------

std::string powershell_results(const ProgramSpec& p, const CommandSpec* command) {
    std::string out;
    // The list-item text drops leading dashes, so "--help" is listed as "help"; the result list is
    // sorted by this text at the end.
    auto result = [&](std::string_view text, std::string_view kind, std::string_view help) {
        std::string_view bare = text;
        while (!bare.empty() && bare.front() == '-') bare.remove_prefix(1);
        out += fmt::format(
            "            [CompletionResult]::new({}, {}, [CompletionResultType]::{}, {})\n",
            single_quoted(text), single_quoted(bare), kind, single_quoted(help));
    };
    for (const OptionSpec* o : options_of(p, command)) {
        if (o->positional) {
            for (auto v : values_of(*o)) result(v, "ParameterValue", o->help);
            continue;
        }
        for (const auto& n : flag_names(*o)) result(n, "ParameterName", o->help);
    }
    result("-h", "ParameterName", "Print help");
    result("--help", "ParameterName", "Print help");
    if (!command) {
        result("-V", "ParameterName", "Print version");
        result("--version", "ParameterName", "Print version");
        for (const auto& c : p.commands) result(c.name, "ParameterValue", c.about);
    }
    return out;
}

// Uses the same key scheme as elvish, stopping at the first element that is not a bare word,
// starts with '-', or equals the word being completed. Each switch arm ends with break so that
// only one arm runs, and the results are filtered by the typed prefix.
std::string powershell(const ProgramSpec& p) {
    std::string out = fmt::format(R"(using namespace System.Management.Automation
using namespace System.Management.Automation.Language

Register-ArgumentCompleter -Native -CommandName '{0}' -ScriptBlock {{
    param($wordToComplete, $commandAst, $cursorPosition)

    $commandElements = $commandAst.CommandElements
    $command = @(
        '{0}'
        for ($i = 1; $i -lt $commandElements.Count; $i++) {{
            $element = $commandElements[$i]
            if ($element -isnot [StringConstantExpressionAst] -or
                $element.StringConstantType -ne [StringConstantType]::BareWord -or
                $element.Value.StartsWith('-') -or
                $element.Value -eq $wordToComplete) {{
                break
            }}
            $element.Value
        }}) -join ';'

    $completions = @(switch ($command) {{
)",
                                  p.name);
    out += fmt::format("        '{}' {{\n{}            break\n        }}\n", p.name,
                       powershell_results(p, nullptr));
    for (const auto& c : p.commands)
        out += fmt::format("        '{};{}' {{\n{}            break\n        }}\n", p.name, c.name,
                           powershell_results(p, &c));
    out += R"(    })

    $completions.Where{ $_.CompletionText -like "$wordToComplete*" } |
        Sort-Object -Property ListItemText
}
)";
    return out;
}

}  // namespace

std::string completion_script(std::string_view shell, const ProgramSpec& declared) {
    // Every writer sees the spec returned by public_program, not the declared one.
    const ProgramSpec program = public_program(declared);
    if (shell == "bash") return bash(program);
    if (shell == "zsh") return zsh(program);
    if (shell == "fish") return fish(program);
    if (shell == "elvish") return elvish(program);
    if (shell == "powershell") return powershell(program);
    // An unknown shell name yields an empty script.
    return {};
}

}  // namespace tessly::app
