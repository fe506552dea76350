#!/usr/bin/env bash
# `read` (and `search` of one file) of a plain log of 64 MiB or more reads its two halves on two
# threads at once and shows the later half's matches after the first half's. What it prints must not depend on that: each
# read here runs on one thread (TESSLY_THREADS=1) and on two, and standard output, standard
# error and the exit status must be the same bytes.
source "$(dirname "$0")/lib.sh"
unset TESSLY_DIR TESSLY_LOG TESSLY_LOG_STYLE TESSLY_PAGER TESSLY_CONFIRM_SIZE TESSLY_THREADS

# Midnight near the middle (date markers on either side of the cut), glued records cut by the
# write buffer, a few callers whose names are not UTF-8.
log="$work/freeswitch.log"
"$LOGGEN" --out "$log" --size 66M --seed 12 --start "2024-03-05 23:14:00" --cut-rate 0.05 \
    --bad-utf8-rate 0.003 >/dev/null
uuid=$(tail -c 2000000 "$log" | grep -m1 -o '^[0-9a-f-]\{36\} ' | tr -d ' ')

check() { # name, then the arguments of tessly
    local name=$1
    shift
    local threads
    for threads in 1 2; do
        TESSLY_THREADS=$threads "$TESSLY" --color never "$@" >"$work/$name.$threads.out" \
            2>"$work/$name.$threads.err"
        echo $? >"$work/$name.$threads.status"
    done
    [[ -s "$work/$name.1.out" || -s "$work/$name.1.err" ]] || fail "$name: prints nothing"
    for ext in out err status; do
        cmp -s "$work/$name.1.$ext" "$work/$name.2.$ext" ||
            fail "$name: $ext differs on two threads"$'\n'"$(diff \
                "$work/$name.1.$ext" "$work/$name.2.$ext" | head -n 20)"
    done
}

check levels read "$log" -l err
check numbered read "$log" -l warning -n
check json read "$log" --json -l err
check uuid read "$log" -u "$uuid" -n
check stats read "$log" --stats --unclassified
check search search -y --file "$log" -l err -n
check search_stats search -y --file "$log" --stats -l warning

out=$(cat "$work/levels.1.out")
expect_contains "both days are shown" "$out" "── 2024-03-06"
expect_contains "invalid UTF-8 is told" "$(cat "$work/levels.1.err")" "invalid UTF-8"

# A reader that goes away early ends the read at once, with success.
TESSLY_THREADS=2 timeout 60 "$TESSLY" --color never read "$log" | head -c 1000 >/dev/null
expect_eq "a closed pipe ends the read" "0 0" "${PIPESTATUS[*]}"

finish
