#!/usr/bin/env bash
# tail follows the log's path across rotation, as `tail -F` does: no line lost or repeated.
source "$(dirname "$0")/lib.sh"

# One numbered log line per call: line N carries "seq N".
write_lines() { # from to: appended through descriptor 3, which stays on the file it opened
    local n
    for ((n = $1; n <= $2; n++)); do
        printf '2024-03-05 09:00:%02d.000000 [NOTICE] test.c:1 seq %04d\n' $((n % 60)) "$n" >&3
    done
}
wait_for() { # output-file N: until line N is printed (at most about 20 s)
    local i
    for ((i = 0; i < 80; i++)); do
        grep -q "seq $(printf %04d "$2")\$" "$1" && return 0
        sleep 0.25
    done
    return 1
}
expect_sequence() { # name output-file last: "seq 0001" to "seq LAST", each once, in order
    local diff
    diff=$(diff <(seq -f 'seq %04g' 1 "$3") <(grep -oE 'seq [0-9]{4}$' "$2") | head -n 8)
    [[ -z "$diff" ]] || fail "$1 (< missing, > extra):"$'\n'"$diff"
}
follow() { # dir: starts tail on DIR/freeswitch.log, sets follower
    "$TESSLY" --color never tail "$1/freeswitch.log" --lines 1000 >"$1.out" 2>"$1.err" &
    follower=$!
}
stop() {
    kill "$follower" 2>/dev/null
    wait "$follower" 2>/dev/null
}

# --- mod_logfile: rename, a few writes still going to the old file, then a new file under the
# old name; the second time the name is missing for longer than a poll. (A file that is created
# and rotated away again within one poll would be missed, as by `tail -F`.)
dir="$work/rename" && mkdir -p "$dir"
exec 3>>"$dir/freeswitch.log"
write_lines 1 100
follow "$dir"
wait_for "$dir.out" 100 || fail "tail shows the lines before rotation"
mv "$dir/freeswitch.log" "$dir/freeswitch.log.2024-03-05-09-00-00"
write_lines 101 110
exec 3>>"$dir/freeswitch.log"
write_lines 111 200
wait_for "$dir.out" 200 || fail "tail follows the file created by the first rotation"
mv "$dir/freeswitch.log" "$dir/freeswitch.log.2024-03-05-09-05-00"
sleep 0.6
write_lines 201 210
exec 3>>"$dir/freeswitch.log"
write_lines 211 300
wait_for "$dir.out" 300 || fail "tail reaches the file created by the second rotation"
stop
expect_sequence "rename and recreate: every line once, in order" "$dir.out" 300
expect_eq "rename and recreate: no diagnostics" "" "$(cat "$dir.err")"

# --- logrotate's copytruncate: the file is copied, then truncated in place and written again,
# more than before, before the follower looks.
dir="$work/copytruncate" && mkdir -p "$dir"
exec 3>>"$dir/freeswitch.log"
write_lines 1 50
follow "$dir"
wait_for "$dir.out" 50 || fail "tail shows the lines before the copy"
for round in 1 2; do
    cp "$dir/freeswitch.log" "$dir/freeswitch.log.$round"
    : >"$dir/freeswitch.log"
    write_lines $((round * 150 - 99)) $((round * 150 + 50))
    wait_for "$dir.out" $((round * 150 + 50)) || fail "tail reads the file again after truncation $round"
done
stop
expect_sequence "copytruncate: every line once, in order" "$dir.out" 350
exec 3>&-

finish
