#!/usr/bin/env bash
# read and tail on generated logs, as an operator runs them.
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 3 --size 1M --seed 7 --manifest "$work/manifest" >/dev/null
# A channel that starts in the active log, with its UUID from the manifest.
uuid=$(grep -m1 -oE '^[0-9a-f-]{36} .*New Channel ' "$logs/freeswitch.log" | cut -c1-36)
grep -qP "^leg\t[0-9]+\t$uuid\t" "$work/manifest" || fail "the manifest knows the leg $uuid"

# --- read: one call, every printed entry line is that channel's
out=$("$TESSLY" --color never --dir "$logs" read -u "$uuid" --session)
expect_eq "read exits 0" 0 $?
entry_lines=$(grep -cE '^[0-9:. ]{15} ' <<<"$out")
own_lines=$(grep -cE "^[0-9:. ]{15} +[a-z-]+ $uuid " <<<"$out")
[[ "$entry_lines" -gt 0 && "$entry_lines" == "$own_lines" ]] || fail "read -u prints only that channel ($own_lines of $entry_lines)"
expect_contains "file marker" "$out" "── $logs/freeswitch.log"
expect_contains "session annotation" "$out" "         session "

# standard input and a relative name found in --dir give the same entries
from_stdin=$("$TESSLY" --color never read -u "$uuid" - <"$logs/freeswitch.log" | grep -v '^── ')
from_dir=$(cd "$work" && "$TESSLY" --color never --dir "$logs" read freeswitch.log -u "$uuid" | grep -v '^── ')
expect_eq "read - equals read FILE" "$from_dir" "$from_stdin"

# file and date markers are the printer's own lines: their category names match no entry
out=$("$TESSLY" --color never --dir "$logs" read -c file-change -c date-change 2>/dev/null)
expect_eq "marker categories exit 0" 0 $?
expect_eq "marker categories match nothing read" "" "$out"

# colour only when asked
"$TESSLY" --dir "$logs" read -u "$uuid" | grep -q $'\x1b' && fail "no colour off a terminal"
"$TESSLY" --color always --dir "$logs" read -u "$uuid" | grep -q $'\x1b' || fail "colour with --color always"

# a closed pipe ends quietly
"$TESSLY" --dir "$logs" read 2>"$work/err" | head -n 1 >/dev/null
expect_eq "broken pipe status" 0 "${PIPESTATUS[0]}"
expect_eq "broken pipe is quiet" "" "$(cat "$work/err")"

# --stats: a summary on stderr, nothing on stdout
out=$("$TESSLY" --dir "$logs" read --stats --session 2>"$work/err")
expect_eq "stats prints no entries" "" "$out"
expect_contains "stats summary" "$(cat "$work/err")" " sessions"

# --- tail: the newest entry shows up while the switch is quiet
live="$work/live.log"
"$LOGGEN" --out "$live" --size 64K --seed 9 --no-truncate >/dev/null
"$TESSLY" --color never tail "$live" --lines 0 -u "$uuid" >"$work/tail.out" 2>"$work/tail.err" &
tail_pid=$!
sleep 1
printf '%s 2024-03-05 09:00:00.000000 [NOTICE] switch_channel.c:1 Hangup sofia/internal/1000 [CS_EXECUTE] [NORMAL_CLEARING]\n' "$uuid" >>"$live"
for _ in $(seq 1 40); do
    grep -q "Hangup sofia/internal/1000" "$work/tail.out" && break
    sleep 0.25
done
kill "$tail_pid" 2>/dev/null
wait "$tail_pid" 2>/dev/null
expect_contains "tail prints the last entry of a quiet log" "$(cat "$work/tail.out")" "[channel-lifecycle] Hangup sofia/internal/1000"
expect_eq "tail shows no history with --lines 0" 1 "$(grep -c . "$work/tail.out")"

finish
