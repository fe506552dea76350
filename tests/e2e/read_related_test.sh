#!/usr/bin/env bash
# read FILE --related follows a call's other legs, as search --related does; standard input cannot
# be read twice, so read - --related is refused before anything is read.
source "$(dirname "$0")/lib.sh"

log="$work/calls.log"
"$LOGGEN" --out "$log" --size 1M --seed 13 --manifest "$work/manifest" >/dev/null
# An answered bridged call: its legs are tied together by the log itself.
read -r a_leg b_leg < <(awk -F'\t' '$1 == "call" && $9 == "NORMAL_CLEARING" { ok[$2] = 1 }
    $1 == "leg" && $4 == "a" { a[$2] = $3 }
    $1 == "leg" && $4 == "b" && ($2 in a) && ($2 in ok) { print a[$2], $3; exit }' "$work/manifest")
[[ -n "$b_leg" ]] || fail "the manifest has an answered bridged call"
run() { "$TESSLY" --color never read "$log" "$@"; }
entries_of() { grep -cE "^[0-9:. ]{15} +[a-z-]+ $1 \["; }

plain=$(run -u "$a_leg" 2>"$work/plain.err")
related=$(run -u "$a_leg" --related 2>"$work/related.err")
expect_eq "read --related exits 0" 0 $?
expect_eq "without --related no B-leg entries" 0 "$(entries_of "$b_leg" <<<"$plain")"
[[ $(entries_of "$b_leg" <<<"$related") -gt 0 ]] || fail "--related prints the B-leg's entries"
expect_eq "the A-leg's entries stay" "$(entries_of "$a_leg" <<<"$plain")" "$(entries_of "$a_leg" <<<"$related")"
expect_contains "without it, the hint" "$(cat "$work/plain.err")" "hint: --related expands to the legs those entries name"
[[ "$(cat "$work/related.err")" != *"hint: --related"* ]] || fail "no hint towards --related once given"
# The same legs as search --related over the same file.
search=$("$TESSLY" --color never search --file "$log" -u "$a_leg" --related 2>/dev/null)
expect_eq "read and search agree" "$(grep -v '^── ' <<<"$search")" "$(grep -v '^── ' <<<"$related")"

# Nothing matches: nothing is printed, and the run succeeds.
out=$(run -u ffffffff-0000-4000-8000-000000000000 --related 2>/dev/null)
expect_eq "no seed exits 0" 0 $?
expect_eq "no seed, no output" "" "$out"

"$TESSLY" read - --related -u "$a_leg" <"$log" >"$work/out" 2>"$work/err"
expect_eq "read - --related exits 2" 2 $?
expect_contains "read - --related message" "$(cat "$work/err")" \
    "error: --related needs a file; standard input can be read only once"
expect_eq "read - --related prints nothing" "" "$(cat "$work/out")"

finish
