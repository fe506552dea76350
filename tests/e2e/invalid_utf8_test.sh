#!/usr/bin/env bash
# Lines that are not UTF-8 are recovered with U+FFFD and reported per file: the first five with
# file and line number, then the count of the rest.
source "$(dirname "$0")/lib.sh"

warnings() { sed -nE 's/^\[warning tessly::files\] //p' "$1"; }

# --- read of a Latin-1 file: every such line is named (it used to pass silently)
latin1="$work/latin1.log"
printf '%s\n' "2024-03-05 09:00:00.000000 [INFO] a.c:1 Caller-Name: Fran"$'\xe7'"ois" \
    "2024-03-05 09:00:01.000000 [INFO] a.c:1 fine" \
    "2024-03-05 09:00:02.000000 [INFO] a.c:1 Caller-Name: Jos"$'\xe9'" Mu"$'\xf1'"oz" >"$latin1"
out=$("$TESSLY" --color never read "$latin1" 2>"$work/err")
expect_eq "read Latin-1: status 0" 0 $?
expect_eq "read Latin-1: one warning per line, with its number" \
    "$latin1:1: invalid UTF-8 byte at offset 57, recovered with U+FFFD"$'\n'"$latin1:3: invalid UTF-8 byte at offset 56, recovered with U+FFFD" \
    "$(warnings "$work/err")"
expect_contains "read Latin-1: recovered text" "$out" "Jos"$'\uFFFD'" Mu"$'\uFFFD'"oz"
"$TESSLY" read - <"$latin1" >/dev/null 2>"$work/err"
expect_contains "read -: named as -" "$(warnings "$work/err")" "-:3: invalid UTF-8 byte at offset 56"

# --- search over generated logs full of Latin-1 caller names: at most six lines per file
logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 3 --size 3M --seed 5 --bad-utf8-rate 0.5 >/dev/null
"$TESSLY" --dir "$logs" search -y --fgrep "New Channel" >/dev/null 2>"$work/err"
expect_eq "search: status 0" 0 $?
for f in "$logs"/freeswitch.log*; do
    mine=$(warnings "$work/err" | grep -F "$f:" || true)
    numbered=$(grep -cE "^$f:[0-9]+: invalid UTF-8 byte at offset [0-9]+, recovered with U\+FFFD$" <<<"$mine")
    expect_eq "search: five numbered warnings for $(basename "$f")" 5 "$numbered"
    grep -qE "^$f: [0-9]+ more lines with invalid UTF-8, recovered with U\+FFFD$" <<<"$mine" ||
        fail "search: the count of the rest for $(basename "$f"):"$'\n'"$mine"
    expect_eq "search: nothing else for $(basename "$f")" 6 "$(grep -c . <<<"$mine")"
done
# The numbered lines are the file's lines that are not UTF-8.
active="$logs/freeswitch.log"
for n in $(warnings "$work/err" | sed -nE "s|^$active:([0-9]+):.*|\1|p"); do
    sed -n "${n}p" "$active" | LC_ALL=C.UTF-8 grep -qaxv '.*' || fail "line $n of the active log is not UTF-8"
done

# --- valid UTF-8 in, valid UTF-8 out: text that only looks like a timestamp, with characters
# across the byte offsets where the date marker, the time column and the column itself end
crafted="$work/crafted.log"
printf '%s\n' "2024-03-0"$'\xc3\xa9'" 09:00:00.000000 [INFO] a.c:1 date" \
    "2024-03-05"$'\xc3\xa9'"09:00:00.00000 [INFO] a.c:1 time" \
    "2024-03-05 09:00:00.00000"$'\xc3\xa9'" [INFO] a.c:1 column" >"$crafted"
for command in read search; do
    if [ "$command" = read ]; then args=(read "$crafted"); else args=(search -y --file "$crafted" --grep "[a-z]"); fi
    out=$("$TESSLY" --color never "${args[@]}" 2>"$work/err")
    expect_eq "crafted timestamps, $command: status 0" 0 $?
    bad=$(LC_ALL=C.UTF-8 grep -naxv '.*' <<<"$out" || true)
    [ -z "$bad" ] || fail "crafted timestamps, $command: output not UTF-8:"$'\n'"$bad"
    expect_eq "crafted timestamps, $command: no warning" "" "$(cat "$work/err")"
    expect_eq "crafted timestamps, $command: every line" 3 "$(grep -cE 'date|time|column' <<<"$out")"
done

finish
