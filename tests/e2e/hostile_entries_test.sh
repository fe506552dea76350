#!/usr/bin/env bash
# Entry assembly under hostile log data: no byte sequence a log can hold is taken for something
# else, no line is lost to the repair of cut records, and no entry holds without bound.
source "$(dirname "$0")/lib.sh"

u1=5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e
u2=0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f

# --- a line that is a single NUL byte is data, within an entry and at the start of a file: it
# stays in its entry, and the next file's entries are shown under their own file's marker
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
out=$("$TESSLY" --dir "$logs" search -y --json 2>"$work/err")
expect_eq "NUL lines: status 0" 0 $?
expect_eq "NUL lines: each entry whole, in its own file" \
    '["freeswitch.log.1","CHANNEL_DATA:",["\u0000","Channel-State: [CS_EXECUTE]"]]
["freeswitch.log","\u0000",null]
["freeswitch.log","second file",null]' \
    "$(jq -c '[(.file | sub(".*/"; "")), .message, .attached]' <<<"$out")"
out=$("$TESSLY" --color never --dir "$logs" search -y --fgrep "second file" 2>/dev/null)
expect_eq "NUL lines: a match in the second file under its marker" \
    "── $logs/freeswitch.log" "$(grep -E '^── /' <<<"$out")"
out=$("$TESSLY" --color never --dir "$logs" search -y 2>/dev/null)
expect_contains "NUL lines: shown as ^@" "$out" "[general] ^@"

# --- mod_logfile cuts a record at its 2047th byte as written: a Latin-1 caller name (one byte
# a letter, three once shown as U+FFFD) does not move the cut, and the record glued after it
# comes out as an entry of its own
cut="$work/latin1-cut.log"
start=$(printf '%s' "$u1 2024-03-05 09:00:00.000000 [INFO] mod_dptools.c:1 Caller-Name: Fran"$'\xe7'"ois Jos"$'\xe9'" Mu"$'\xf1'"oz ")
{
    printf "%s" "$start"
    head -c $((2047 - $(printf "%s" "$start" | wc -c))) /dev/zero | tr "\0" a
    echo "$u1 EXECUTE [depth=0] sofia/internal/1000@example answer()"
} >"$cut"
out=$("$TESSLY" read --json "$cut" 2>/dev/null)
expect_eq "Latin-1 cut: two entries" 2 "$(grep -c '^{' <<<"$out")"
expect_contains "Latin-1 cut: the glued record" "$(sed -n 2p <<<"$out")" '"message":"EXECUTE [depth=0] sofia/internal/1000@example answer()"'
# tail's first lines, read back from the end of the file, are measured the same way (tail
# follows until stopped: the quiet file lets it show the last entry, then timeout ends it)
out=$(timeout 10 "$TESSLY" tail --json --lines 5 "$cut" 2>/dev/null)
expect_eq "Latin-1 cut under tail: two entries" 2 "$(grep -c '^{' <<<"$out")"

# --- one entry followed by more attached lines than it keeps (100,000): the rest are counted
# and shown as one line, and still searched and counted
big="$work/attached.log"
{
    echo "$u1 2024-03-05 09:00:00.000000 [INFO] mod_dptools.c:1 start"
    seq -f 'plain line %.0f' 1 100002
    echo "bridged to $u2"
} >"$big"
out=$("$TESSLY" --color never read --blocks "$big" 2>/dev/null)
expect_eq "attached cap: the kept lines, then the count of the rest" \
    "         plain line 100000"$'\n'"         … 3 more attached lines" "$(tail -n 2 <<<"$out")"
expect_eq "attached cap: JSON" '[100000,3]' \
    "$("$TESSLY" read --json "$big" 2>/dev/null | jq -c '[(.attached | length), .more_attached_lines]')"
expect_contains "attached cap: --stats counts every line" \
    "$("$TESSLY" read --stats "$big" 2>&1 >/dev/null)" "100004 lines"
for args in "bridged" "--grep bridged.to.[0-9a-f]{8}-" "-u $u2 --related"; do
    # shellcheck disable=SC2086 # the options are split on purpose
    out=$("$TESSLY" --color never search -y --file "$big" --match-blocks $args 2>/dev/null)
    expect_contains "attached cap: a line not kept is searched ($args)" "$out" " start"
done
"$TESSLY" search -y --file "$big" -u "$u2" >/dev/null 2>"$work/err"
expect_contains "attached cap: a UUID only in a line not kept is told of" "$(cat "$work/err")" \
    "note: 1 more entries name this UUID in a message or block line"

finish
