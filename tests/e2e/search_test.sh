#!/usr/bin/env bash
# search across a rotated directory: selection, confirmation, prescan, related legs, notes.
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 4 --size 2M --seed 11 --manifest "$work/manifest" >/dev/null
needle=$(awk -F'\t' '$1 == "needle" { print $2 }' "$work/manifest")
needle_file=$(awk -F'\t' '$1 == "needle" { print $3 }' "$work/manifest")
run() { "$TESSLY" --color never --dir "$logs" "$@"; }

# --- one channel, found in the one file that holds it
out=$(run search -u "$needle" 2>"$work/err")
expect_eq "search exits 0" 0 $?
expect_contains "file marker of the needle's file" "$out" "── $logs/$needle_file"
[[ $(grep -c '^── /' <<<"$out") == 1 ]] || fail "only one file has entries: $(grep '^── /' <<<"$out")"
others=$(grep -E '^[0-9:. ]{15} ' <<<"$out" | grep -vc " $needle ")
expect_eq "only that channel's entries" 0 "$others"

# --- notes on standard error
run search zz-not-in-any-log 2>"$work/err" >/dev/null
expect_contains "no-match note with coverage" "$(cat "$work/err")" "no matching entries; log coverage here: 2024-03-05 – now"
run search --file "$logs/freeswitch.log" zz-not-in-any-log 2>"$work/err" >/dev/null
expect_eq "no-match note with --file" "no matching entries" "$(cat "$work/err")"
run search -u "$needle" --fgrep x PATTERN >/dev/null 2>"$work/err"
expect_eq "PATTERN and --fgrep exit 1" 1 $?
expect_eq "PATTERN and --fgrep message" "tessly: provide either a positional PATTERN or --fgrep, not both" "$(cat "$work/err")"
mkdir -p "$work/old" && cp "$logs"/freeswitch.log.2* "$work/old/"
"$TESSLY" --dir "$work/old" search --from 2030 x >/dev/null 2>"$work/err"
expect_eq "empty date range exits 0" 0 $?
expect_eq "empty date range message" "no log files match the date range" "$(cat "$work/err")"

# --- confirmation before large scans
TESSLY_CONFIRM_SIZE=0 run search x </dev/null >/dev/null 2>"$work/err"
expect_eq "refusal without a terminal exits 1" 1 $?
expect_contains "refusal message" "$(cat "$work/err")" "tessly: refusing to scan 4 files ("
expect_contains "refusal hint" "$(cat "$work/err")" "without confirmation; pass -y to override"
TESSLY_CONFIRM_SIZE=0 run search -y -u "$needle" </dev/null >/dev/null 2>&1
expect_eq "-y never asks" 0 $?
TESSLY_CONFIRM_SIZE=abc run search x >/dev/null 2>"$work/err"
expect_eq "bad TESSLY_CONFIRM_SIZE exits 2" 2 $?
if command -v script >/dev/null; then
    out=$(printf 'yes\n' | TESSLY_CONFIRM_SIZE=0 script -qec "'$TESSLY' --color never --dir '$logs' search -u $needle" /dev/null | tr -d '\r')
    expect_contains "the prompt" "$out" "about to scan 4 files ("
    [[ "$out" != *"$needle [channel"* ]] || fail "'yes' cancels the scan"
    out=$(printf ' Y \n' | TESSLY_CONFIRM_SIZE=0 script -qec "'$TESSLY' --color never --dir '$logs' search -u $needle" /dev/null | tr -d '\r')
    expect_contains "' Y ' proceeds" "$out" " $needle ["
fi

# --- related legs: the B-leg's own entries come along with the A-leg's
# (a call that was answered: an unanswered bridge leaves nothing that ties the legs together)
read -r a_leg b_leg < <(awk -F'\t' '$1 == "call" && $9 == "NORMAL_CLEARING" { ok[$2] = 1 }
    $1 == "leg" && $4 == "a" { a[$2] = $3 }
    $1 == "leg" && $4 == "b" && ($2 in a) && ($2 in ok) { print a[$2], $3; exit }' "$work/manifest")
if [[ -n "$b_leg" ]]; then
    plain=$(run search -y -u "$a_leg" 2>/dev/null | grep -c " $b_leg \[")
    related=$(run search -y -u "$a_leg" --related 2>/dev/null | grep -c " $b_leg \[")
    expect_eq "without --related no B-leg entries" 0 "$plain"
    [[ "$related" -gt 0 ]] || fail "--related prints the B-leg's entries"
else
    fail "the manifest has a bridged call"
fi

# --- line numbers are those of each entry's own file, also after the first file (-n, JSON,
# and context carried across the boundary)
two="$work/two" && mkdir -p "$two"
u=5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e
for i in 1 2 3; do echo "$u 2024-03-05 09:00:0$i.000000 [INFO] a.c:1 older $i"; done >"$two/freeswitch.log.1"
touch -d '2024-03-05 10:00' "$two/freeswitch.log.1"
printf '%s 2024-03-05 11:00:00.000000 [INFO] a.c:1 newer 1\n%s 2024-03-05 11:00:01.000000 [INFO] a.c:1 newer 2\n' \
    "$u" "$u" >"$two/freeswitch.log"
expect_eq "line numbers per file" \
    "── $two/freeswitch.log.1"$'\n'"L     3"$'\n'"── $two/freeswitch.log"$'\n'"L     1"$'\n'"L     2" \
    "$("$TESSLY" --color never --dir "$two" search -y -n -B 1 --fgrep newer 2>/dev/null |
        grep -oE '^(── /.*|L +[0-9]+)')"
expect_eq "JSON lines per file" '["freeswitch.log.1",3] ["freeswitch.log",2]' \
    "$("$TESSLY" --dir "$two" search -y --json --grep "older 3|newer 2" 2>/dev/null |
        jq -c '[(.file | sub(".*/"; "")), .line]' | paste -sd' ')"

finish
