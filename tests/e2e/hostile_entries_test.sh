#!/usr/bin/env bash
# Entry assembly under hostile log data: no byte sequence a log can hold is taken for something
# else, no line is lost to the repair of cut records, and no entry holds without bound.
source "$(dirname "$0")/lib.sh"

u1=5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e
u2=0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f

# --- a line that is a single NUL byte is data, at the start of a file too: the next file's
# entries are shown under their own file's marker, with their own line numbers
logs="$work/nul" && mkdir -p "$logs"
{
    echo "$u1 2024-03-05 09:00:00.000000 [DEBUG] a.c:1 CHANNEL_DATA:"
    printf '\0\n'
    echo "Channel-State: [CS_EXECUTE]"
} >"$logs/freeswitch.log.1"
touch -d '2024-03-05 10:00' "$logs/freeswitch.log.1"
{
    printf '\0\n'
    echo "$u2 2024-03-05 11:00:00.000000 [INFO] a.c:1 second file"
} >"$logs/freeswitch.log"
out=$("$TESSLY" --color never --dir "$logs" search -y -n 2>"$work/err")
expect_eq "NUL lines: status 0" 0 $?
expect_eq "NUL lines: each file's entries under its own marker" \
    "── $logs/freeswitch.log.1"$'\n'"1:"$'\n'"── $logs/freeswitch.log"$'\n'"1:"$'\n'"2:" \
    "$(grep -oE '^(── .*|[0-9]+:)' <<<"$out")"
expect_contains "NUL lines: shown as ^@ within the entry" "$out" "^@"$'\n'"Channel-State: [CS_EXECUTE]"
out=$("$TESSLY" --color never --dir "$logs" search -y -n --fgrep "second file" 2>/dev/null)
expect_eq "NUL lines: a match in the second file, its marker and line" \
    "── $logs/freeswitch.log"$'\n'"2:" "$(grep -oE '^(── .*|[0-9]+:)' <<<"$out")"

finish
