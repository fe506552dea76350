#!/usr/bin/env bash
# NO_COLOR (no-color.org): set and not empty, it turns --color auto off on a terminal, and the
# colour of diagnostics too; --color always still colours.
source "$(dirname "$0")/lib.sh"
command -v script >/dev/null || { fail "script(1) is needed for a terminal"; finish; }

log="$DATA/golden/call.log"
on_terminal() { # [NAME=VALUE...] -- command: what the terminal showed, NO_COLOR unset otherwise
    local assignments=()
    while [[ "$1" != -- ]]; do assignments+=("$1"); shift; done
    env -u NO_COLOR "${assignments[@]}" script -qec "$2" /dev/null </dev/null | tr -d '\r'
}
has_escape() { [[ "$1" == *$'\e['* ]]; }

read_cmd="'$TESSLY' read '$log'"
has_escape "$(on_terminal -- "$read_cmd")" || fail "colour on a terminal without NO_COLOR"
has_escape "$(on_terminal NO_COLOR=1 -- "$read_cmd")" && fail "NO_COLOR=1 turns --color auto off"
has_escape "$(on_terminal NO_COLOR= -- "$read_cmd")" || fail "an empty NO_COLOR changes nothing"
has_escape "$(on_terminal NO_COLOR=1 -- "'$TESSLY' --color always read '$log'")" ||
    fail "--color always wins over NO_COLOR"
NO_COLOR=1 "$TESSLY" --color always read "$log" | grep -q $'\e' || fail "--color always into a file"

# Diagnostics: a warning on a terminal is coloured unless NO_COLOR says otherwise.
warn_cmd="'$TESSLY' search --file '$work/missing.log' --file '$log' x"
out=$(on_terminal TESSLY_LOG_STYLE=auto -- "$warn_cmd")
expect_contains "the warning is shown" "$out" "skipping $work/missing.log"
has_escape "$out" || fail "diagnostics coloured on a terminal"
out=$(on_terminal TESSLY_LOG_STYLE=auto NO_COLOR=1 -- "$warn_cmd")
expect_contains "the warning is shown with NO_COLOR" "$out" "skipping $work/missing.log"
has_escape "$out" && fail "NO_COLOR turns the colour of diagnostics off"

expect_contains "--help names NO_COLOR" "$("$TESSLY" --help)" "NO_COLOR"
finish
