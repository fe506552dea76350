#!/usr/bin/env bash
# loggen as a user runs it: usage errors, a rotated directory tessly can list, --follow.
source "$(dirname "$0")/lib.sh"

expect_status() { # name status pattern args...
    local name=$1 want=$2 pattern=$3
    shift 3
    "$LOGGEN" "$@" >/dev/null 2>"$work/err"
    expect_eq "$name: status" "$want" "$?"
    [[ -z $pattern ]] || expect_contains "$name: message" "$(cat "$work/err")" "$pattern"
}

# --- usage errors exit 2 and say what is wrong
expect_status "no output" 2 "give exactly one of --out FILE and --dir DIR"
expect_status "both outputs" 2 "give exactly one of --out FILE and --dir DIR" --out "$work/x.log" --dir "$work/x"
expect_status "bad size" 2 "invalid --size value: 12Q" --out "$work/x.log" --size 12Q
expect_status "zero size" 2 "invalid --size value: 0" --out "$work/x.log" --size 0
expect_status "zero files" 2 "invalid --files value: 0" --dir "$work/x" --files 0
expect_status "rate above one" 2 "invalid --cut-rate value: 1.5" --out "$work/x.log" --cut-rate 1.5
expect_status "bad start" 2 "invalid --start value: yesterday" --out "$work/x.log" --start yesterday
expect_status "missing value" 2 "option --seed needs a value" --out "$work/x.log" --seed
expect_status "unknown option" 2 "unknown argument: --bogus" --out "$work/x.log" --bogus
expect_status "help" 0 "" --help
expect_status "unwritable" 1 "cannot open" --out "$work/no/such/dir/x.log" --size 10K

# --- twenty files, the older ten compressed, listed by tessly
"$LOGGEN" --dir "$work/rotated" --files 20 --size 2M --seed 9
expect_eq "loggen --dir status" 0 "$?"
"$TESSLY" --dir "$work/rotated" list >"$work/list"
expect_eq "tessly list status" 0 "$?"
expect_eq "listed files" 20 "$(wc -l <"$work/list")"
expect_eq "listed .xz files" 10 "$(grep -c '\.xz$' "$work/list")"
expect_eq "active log first" "(current)" "$(head -1 "$work/list" | cut -c1-9)"

# --- --follow appends whole lines in real time until its duration is over
"$LOGGEN" --out "$work/follow.log" --follow --cps 20 --duration 1.5
expect_eq "follow status" 0 "$?"
[[ -s "$work/follow.log" ]] || fail "follow wrote nothing"
expect_eq "follow ends with a line feed" "0a" "$(tail -c 1 "$work/follow.log" | od -An -tx1 | tr -d ' ')"

finish
