#!/usr/bin/env bash
# Date bounds are prefixes of YYYY-MM-DD-hh-mm-ss; anything else is refused before a file is read,
# instead of quietly selecting the wrong entries.
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
# Three files of 2024-03-05 08:00:00 to 08:00:22 or so.
"$LOGGEN" --dir "$logs" --files 3 --size 300K --seed 5 --bad-utf8-rate 0 >/dev/null
run() { "$TESSLY" --color never --dir "$logs" search -y "$@"; }
times_of() { grep -oE '^ *[0-9]{2}:[0-9]{2}:[0-9]{2}' | tr -d ' '; }

# --- refused: status 2, the message, no output
expected_tail="(expected YYYY-MM-DD, optionally followed by hh, hh:mm or hh:mm:ss, for example 2024-03-05T14:07)"
for value in 2020/01/01 2024-13-01 "2024-03-05 25:00" "2024-03-05T14:60" yesterday 24-03-05 "" \
    "2024-03-05 08:00:00.5"; do
    for option in --from --until --on; do
        run "$option" "$value" x >"$work/out" 2>"$work/err"
        expect_eq "$option '$value' exits 2" 2 $?
        expect_eq "$option '$value' message" "invalid date: $value $expected_tail" "$(cat "$work/err")"
        expect_eq "$option '$value' prints nothing" "" "$(cat "$work/out")"
    done
done

# --- accepted: every prefix, with -, blank, : or T between the pieces, and empty pieces
for value in 2024 2024-03 2024-03-05 2024-03-05T08 "2024-03-05 08:00" 2024-03-05T08:00:10 \
    2024-03-05-08-00-10 2024-03-05- 2024-03--08; do
    run --from "$value" -c state-change >"$work/out" 2>"$work/err"
    expect_eq "--from '$value' exits 0" 0 $?
    expect_eq "--from '$value' has no message" "" "$(cat "$work/err")"
done
# The bounds cut where they say, to the second and inclusive.
got=$(run --from "2024-03-05T08:00:10" --until "2024-03-05 08:00:12" -c state-change | times_of | sort -u)
[[ -n "$got" ]] || fail "a two-second range holds entries"
expect_eq "only 08:00:10 to 08:00:12" "" "$(grep -vE '^08:00:1[012]$' <<<"$got")"
got=$(run --on 2024-03-05T08:00:07 -c state-change | times_of | sort -u)
expect_eq "--on one second" "08:00:07" "$got"

# --- a range that ends before it begins is not an error, but the run says so once
run --from 2024-03-05T09 --until 2024-03-05T08 -c state-change >"$work/out" 2>"$work/err"
expect_eq "empty range exits 0" 0 $?
expect_eq "empty range prints no entry" "" "$(grep -E '^ *[0-9]{2}:' "$work/out")"
expect_eq "empty range note, once" 1 \
    "$(grep -cx 'note: --from is later than --until, so the date range is empty' "$work/err")"
run --from 2024-03-05T08:00:10 --until 2024-03-05T08:00:10 -c state-change >/dev/null 2>"$work/err"
expect_eq "a one-second range is not empty" "" "$(grep note "$work/err")"

finish
