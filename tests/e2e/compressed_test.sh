#!/usr/bin/env bash
# Rotated logs compressed by logrotate (.gz) or zstd (.zst) are read decompressed, like mod_logfile's
# .xz; a file or standard input in one of these formats is recognised by its first bytes.
source "$(dirname "$0")/lib.sh"

for tool in gzip zstd xz; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

plain="$work/day.log"
"$LOGGEN" --out "$plain" --size 300K --seed 11 --bad-utf8-rate 0 --no-truncate >/dev/null
entries() { "$TESSLY" --color never read "$@" 2>"$work/err" | grep -v '^── '; }
expected=$(entries "$plain")
[[ -n "$expected" ]] || fail "the plain log reads"

# --- by name, and by first bytes under any other name
gzip -c "$plain" >"$work/freeswitch.log.2.gz"
zstd -q -c "$plain" >"$work/freeswitch.log.3.zst"
xz -c "$plain" >"$work/freeswitch.log.4.xz"
gzip -c "$plain" >"$work/freeswitch.log.1"
zstd -q -c "$plain" >"$work/old-zstd"
for f in freeswitch.log.2.gz freeswitch.log.3.zst freeswitch.log.4.xz freeswitch.log.1 old-zstd; do
    got=$(entries "$work/$f")
    expect_eq "read $f: status 0" 0 "${PIPESTATUS[0]}"
    [[ "$got" == "$expected" ]] || fail "read $f gives the entries of the plain log"
    expect_eq "read $f: no diagnostics" "" "$(cat "$work/err")"
done

# --- standard input: zcat is not needed
got=$(entries - <"$work/freeswitch.log.2.gz")
[[ "$got" == "$expected" ]] || fail "read - decompresses gzip on standard input"
got=$(zstd -q -c "$plain" | entries -)
[[ "$got" == "$expected" ]] || fail "read - decompresses zstd from a pipe"

# --- a gzip file of several members (appended to, or concatenated) decodes fully, as zcat does
half=$(($(wc -l <"$plain") / 2))
{ head -n "$half" "$plain" | gzip -c; tail -n +$((half + 1)) "$plain" | gzip -c; } >"$work/members.gz"
got=$(entries "$work/members.gz")
[[ "$got" == "$expected" ]] || fail "read of a two-member gzip file gives every entry"

# --- a name that promises a format the file is not in: a read error naming the file, status 1
cp "$plain" "$work/text.gz"
"$TESSLY" read "$work/text.gz" >/dev/null 2>"$work/err"
expect_eq "text named .gz: status 1" 1 $?
expect_contains "text named .gz: named" "$(cat "$work/err")" "$work/text.gz: read error: not in gzip format"

# --- search and its prescan read the compressed rotated files of a directory
logs="$work/logs" && mkdir -p "$logs"
uuid=$(grep -m1 -oE '^[0-9a-f-]{36} ' "$plain" | cut -c1-36)
gzip -c "$plain" >"$logs/freeswitch.log.2.gz"
printf '2024-03-05 07:00:00.000000 [INFO] a.c:1 older\n' | zstd -q -c >"$logs/freeswitch.log.3.zst"
printf '2024-03-06 07:00:00.000000 [INFO] a.c:1 today\n' >"$logs/freeswitch.log"
found=$("$TESSLY" --color never --dir "$logs" search -y -u "$uuid" 2>"$work/err" | grep -v '^── ')
expect_eq "search -u: status 0" 0 "${PIPESTATUS[0]}"
expect_eq "search -u finds the call in the .gz file" "$(entries "$plain" -u "$uuid")" "$found"
expect_contains "search reads the .zst file" \
    "$("$TESSLY" --color never --dir "$logs" search -y --fgrep older 2>&1)" "older"

# --- tail refuses an archive instead of printing compressed bytes
"$TESSLY" tail "$work/freeswitch.log.2.gz" >"$work/out" 2>"$work/err"
expect_eq "tail of a .gz: status 1" 1 $?
expect_contains "tail of a .gz: says why" "$(cat "$work/err")" "gzip-compressed; tail follows a plain log"
expect_eq "tail of a .gz: prints nothing" "" "$(cat "$work/out")"

finish
