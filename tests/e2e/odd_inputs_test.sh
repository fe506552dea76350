#!/usr/bin/env bash
# Inputs that are no ordinary log: a FIFO or a device given as FILE, a line of tens of
# megabytes, an archive with a damaged end. Each one is read as far as it makes sense, named
# when something is wrong, and ends with the right status; nothing hangs.
source "$(dirname "$0")/lib.sh"

# --- a FIFO with no writer would block the opening forever; a device never ends
mkfifo "$work/fifo"
for command in read tail; do
    for path in "$work/fifo" /dev/zero; do
        timeout 20 "$TESSLY" "$command" "$path" >/dev/null 2>"$work/err"
        status=$?
        expect_eq "$command $path: status 1 (124: it hung)" 1 "$status"
        expect_eq "$command $path: refused" "tessly: $path: not a regular file" "$(cat "$work/err")"
    done
done
# Standard input is still read from a pipe.
out=$(printf '2024-03-05 09:00:00.000000 [NOTICE] test.c:1 through a pipe\n' |
    "$TESSLY" --color never read - 2>"$work/err")
expect_eq "read - from a pipe: status 0" 0 $?
expect_contains "read - from a pipe: printed" "$out" "through a pipe"

# --- one line of 40 MiB, compressed, with no line feed at all: read in pieces of 16 MiB,
# every byte kept, one warning naming the file and the line
head -c 40M /dev/zero | tr '\0' 'x' | xz -1 -T1 >"$work/endless.log.xz"
kept=$("$TESSLY" --color never read --blocks "$work/endless.log.xz" 2>"$work/err" |
    grep -v '^── ' | tr -cd 'x' | wc -c)
expect_eq "endless line: status 0" 0 "${PIPESTATUS[0]}"
expect_eq "endless line: every byte kept" $((40 << 20)) "$kept"
expect_eq "endless line: one warning" \
    "$work/endless.log.xz:1: line longer than 16 MiB, read on as further lines of at most that size" \
    "$(sed -E 's/^\[[a-z]+ [a-z:]+\] //' "$work/err")"

# --- an archive with bytes appended: its last line, which has no line feed, is printed
# before the error
{ printf '2024-03-05 09:00:00.000000 [NOTICE] test.c:1 first\n'
  printf '2024-03-05 09:00:01.000000 [NOTICE] test.c:1 last, without line feed'; } |
    xz -1 >"$work/damaged.log.xz"
printf 'garbage appended to the archive' >>"$work/damaged.log.xz"
out=$("$TESSLY" --color never read "$work/damaged.log.xz" 2>"$work/err")
expect_eq "damaged end: status 1" 1 $?
expect_contains "damaged end: the last line is printed" "$out" "last, without line feed"
expect_contains "damaged end: named" "$(cat "$work/err")" "$work/damaged.log.xz: read error: "

finish
