#!/usr/bin/env bash
# A search over several files reads the next files on worker threads while it parses the current
# one, or, when it shows matches one by one, scans them whole there. What it prints must not
# depend on that: each search here runs on one thread
# (TESSLY_THREADS=1) and with one and with three workers, and standard output, standard error
# (each file's diagnostics once, in file order) and the exit status must be the same bytes.
source "$(dirname "$0")/lib.sh"
unset TESSLY_DIR TESSLY_LOG TESSLY_LOG_STYLE TESSLY_PAGER TESSLY_CONFIRM_SIZE TESSLY_THREADS

# Rotated logs across midnight (date markers), half of them xz, with glued records cut by the
# write buffer and callers whose names are not UTF-8.
logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 6 --size 3M --seed 9 --start "2024-03-05 23:59:50" --cps 3 \
    --cut-rate 0.1 --bad-utf8-rate 0.05 >/dev/null
files=("$logs"/freeswitch.log.*)
# A damaged archive in the middle (a read error after some lines), a file with a line longer
# than a line is read whole, and an empty file.
damaged="$work/damaged.xz"
head -c 20000 "${files[1]}" >"$damaged"
long="$work/long.log"
{
    head -n 40 "${files[3]}"
    printf '2024-03-06 00:00:30.000000 [ERR] long.c:1 '
    head -c $((17 << 20)) /dev/zero | tr '\0' 'x'
    printf '\n'
    tail -n 40 "${files[3]}"
} >"$long"
: >"$work/empty.log"
# Files that start with a line no entry is open for: unclassified, named by file and line.
{
    echo "an orphan line"
    head -n 20 "${files[2]}"
} >"$work/orphan.log"
{
    echo "another orphan"
    head -n 20 "${files[4]}"
} >"$work/orphan2.log"
listed=()
for f in "${files[0]}" "$damaged" "${files[@]:1:2}" "$work/orphan.log" "$long" "$work/empty.log" \
    "${files[@]:3:2}" "$work/orphan2.log" "${files[@]:5}" "$logs/freeswitch.log"; do
    listed+=(--file "$f")
done

check() { # name, then the arguments of tessly
    local name=$1
    shift
    local threads
    for threads in 1 2 4; do
        TESSLY_THREADS=$threads "$TESSLY" --color never "$@" >"$work/$name.$threads.out" \
            2>"$work/$name.$threads.err"
        echo $? >"$work/$name.$threads.status"
    done
    [[ -s "$work/$name.1.out" || -s "$work/$name.1.err" ]] || fail "$name: prints nothing"
    for threads in 2 4; do
        for ext in out err status; do
            cmp -s "$work/$name.1.$ext" "$work/$name.$threads.$ext" ||
                fail "$name: $ext differs with TESSLY_THREADS=$threads"$'\n'"$(diff \
                    "$work/$name.1.$ext" "$work/$name.$threads.$ext" | head -n 20)"
        done
    done
}

check levels search -y "${listed[@]}" -l err -n
check context search -y "${listed[@]}" -c sdp -n -B 3 -A 2
check sessions search -y "${listed[@]}" --session -l warning
check needle search -y "${listed[@]}" CHANNEL_DATA -C 1
check stats search -y "${listed[@]}" --stats --unclassified
check calls search -y "${listed[@]}" --calls
check json search -y "${listed[@]}" --json -l err
check unclassified search -y "${listed[@]}" --fgrep Hangup --unclassified -n
check listed --dir "$logs" search -y -l err -n
check from --dir "$logs" search -y --from "2024-03-06 00:00:10" -n -C 1

# The scenario shows what it should: markers, each diagnostic kind, the failed archive.
out=$(cat "$work/levels.1.out")
err=$(cat "$work/levels.1.err")
expect_contains "a date marker" "$out" "── 2024-03-06"
expect_contains "a file marker" "$out" "── $long"
expect_contains "invalid UTF-8 is told" "$err" "invalid UTF-8"
expect_contains "the damaged archive is told" "$err" "$damaged"
expect_contains "the long line is told" "$err" "$long:41"
expect_eq "a failed input fails the search" 1 "$(cat "$work/levels.1.status")"
expect_contains "unclassified lines name their file" "$(cat "$work/unclassified.1.err")" \
    "$work/orphan2.log:L1: OrphanContinuation | another orphan"

# --- a reader that goes away early ends the search at once, with success
TESSLY_THREADS=4 timeout 60 "$TESSLY" --color never search -y "${listed[@]}" | head -c 1000 \
    >/dev/null
expect_eq "a closed pipe ends the search" "0 0" "${PIPESTATUS[*]}"

# --- a worker count that is not a number is refused, naming the value
TESSLY_THREADS=0 "$TESSLY" --dir "$logs" search -y -l err >/dev/null 2>"$work/zero.err"
expect_eq "TESSLY_THREADS=0: usage status" 2 "$?"
expect_contains "TESSLY_THREADS=0: names the value" "$(cat "$work/zero.err")" "TESSLY_THREADS=0"

finish
