#!/usr/bin/env bash
# A file that cannot be opened or read to its end is named, the rest is still printed, and the
# run ends with status 1 (as grep and ripgrep do).
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 3 --size 200K --seed 3 >/dev/null
archive=$(ls "$logs"/*.xz)
stamped=$(ls "$logs"/freeswitch.log.2* | grep -v '\.xz$')
active="$logs/freeswitch.log"
needle="State Change"
markers() { grep -E '^── ' | grep -v -E '^── [0-9]{4}-'; } # file markers, without date markers

# --- baseline: every file readable
out=$("$TESSLY" --color never --dir "$logs" search -y --fgrep "$needle" 2>"$work/err")
expect_eq "all good: status 0" 0 $?
expect_eq "all good: quiet" "" "$(cat "$work/err")"
all_markers=$(markers <<<"$out")

# --- a truncated .xz among good files, in a directory search
cut_dir="$work/cut" && mkdir -p "$cut_dir" && cp "$logs"/freeswitch.log* "$cut_dir"
cut="$cut_dir/$(basename "$archive")"
head -c $(($(stat -c %s "$archive") / 2)) "$archive" >"$cut"
out=$("$TESSLY" --color never --dir "$cut_dir" search -y --fgrep "$needle" 2>"$work/err")
expect_eq "truncated .xz: status 1" 1 $?
err=$(cat "$work/err")
expect_contains "truncated .xz: named" "$err" "$cut: read error: premature eof"
grep -q '^tessly: ' <<<"$err" && fail "truncated .xz: no extra error line: $err"
expect_contains "truncated .xz: the other files are printed" "$(markers <<<"$out")" \
    "── $cut_dir/freeswitch.log"
grep -q "── $cut_dir/$(basename "$stamped")" <<<"$out" || fail "truncated .xz: the stamped file is printed"

# --- a directory and a missing file among good files, named with --file
out=$("$TESSLY" --color never search --file "$stamped" --file "$logs" --file "$work/missing.log" \
    --file "$active" --fgrep "$needle" 2>"$work/err")
expect_eq "directory and missing file: status 1" 1 $?
err=$(cat "$work/err")
expect_contains "directory: named" "$err" "$logs: read error: Is a directory"
expect_contains "missing: named" "$err" "skipping $work/missing.log: open failed: No such file or directory"
expect_eq "directory and missing file: the good files are printed" \
    "── $stamped"$'\n'"── $active" "$(markers <<<"$out")"

# --- read: the same failures, one file
out=$("$TESSLY" --color never read "$cut" 2>"$work/err")
expect_eq "read truncated .xz: status 1" 1 $?
expect_contains "read truncated .xz: named" "$(cat "$work/err")" "$cut: read error: premature eof"
[[ -n "$out" ]] || fail "read truncated .xz: the lines before the damage are printed"
"$TESSLY" read "$logs" >/dev/null 2>"$work/err"
expect_eq "read directory: status 1" 1 $?
expect_eq "read directory: named once" "$logs: read error: Is a directory" \
    "$(sed -E 's/^\[[a-z]+ [a-z:]+\] //' "$work/err")"
"$TESSLY" read "$work/missing.log" >/dev/null 2>"$work/err"
expect_eq "read missing file: status 1" 1 $?
expect_contains "read missing file: named" "$(cat "$work/err")" "$work/missing.log: No such file or directory"
"$TESSLY" read - <"$active" >/dev/null 2>"$work/err"
expect_eq "read standard input: status 0" 0 $?

finish
