#!/usr/bin/env bash
# Hostile input: whatever lands in the log directory or is given as FILE - binary files, NUL
# bytes, ten thousand rotated files, files and directories that cannot be read, a read-only
# directory, link loops, a log truncated or replaced under `tail`, endless input, an archive
# that asks for gigabytes, an absurd -B. Nothing crashes or hangs (every run is under
# `timeout`: status 124 is a hang), every problem is named with its file, a failure never
# exits 0, and no line is lost where lines can be counted.
#
# Covered elsewhere: a FIFO or device as FILE, a 40 MiB line, an .xz with a damaged end
# (odd_inputs_test.sh); truncated archives, directories and missing files among the inputs
# (read_errors_test.sh); files vanishing under list and search (vanishing_files_test.sh);
# tail across rename-and-recreate and copytruncate (follow_test.sh); the monitor across both
# (monitor_screen_test.sh, in tmux).
source "$(dirname "$0")/lib.sh"

run() { timeout 60 "$TESSLY" --color never "$@"; }
# Diagnostics without their "[level target] " prefix.
plain_err() { sed -E 's/^\[[a-z]+ [a-z:]+\] //' "$work/err"; }
# Lines as tessly counts them: every line feed, and a last line without one.
lines_in() { # file
    local n
    n=$(wc -l <"$1")
    [[ -s "$1" && "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" != 0a ]] && n=$((n + 1))
    echo "$n"
}
stats_lines() { sed -nE 's/^[0-9]+ entries, ([0-9]+) lines, .*/\1/p'; }
# No control character but line feed and TAB reaches the output raw.
expect_no_raw_controls() { # name output-file
    LC_ALL=C grep -q '[^[:print:][:space:]]\|[[:cntrl:]]' <(tr -d '\n\t\200-\377' <"$2") &&
        fail "$1: a control character reached the output raw"
}
line() { # time message
    printf '2024-03-05 %s [NOTICE] test.c:1 %s\n' "$1" "$2"
}
# An ASan build is held to a resident size (its shadow memory rules out `ulimit -v`); any
# other build to its address space.
asan=0
grep -q __asan_init "$TESSLY" && asan=1
with_memory_limit() { # MiB command...: runs the command with memory bounded
    local mib=$1
    shift
    if ((asan)); then
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=$mib" "$@"
    else
        (ulimit -v $((mib * 1024)) && "$@")
    fi
}

# --- binary files: random bytes and an executable, read and searched beside a good log
bin="$work/binary" && mkdir -p "$bin"
head -c 8192 /dev/urandom >"$bin/freeswitch.log.2024-03-05-08-00-00"
cp "$(type -P true)" "$bin/freeswitch.log.2024-03-05-08-30-00"
line 09:00:00.000000 "good entry" >"$bin/freeswitch.log"
for file in "$bin"/freeswitch.log.2*; do
    run read --stats "$file" >/dev/null 2>"$work/err"
    expect_eq "binary $file: status 0" 0 $?
    expect_eq "binary $file: every line counted" "$(lines_in "$file")" "$(stats_lines <"$work/err")"
    expect_contains "binary $file: named" "$(plain_err)" "$file:1: invalid UTF-8"
    run read --blocks "$file" >"$work/out" 2>/dev/null
    expect_no_raw_controls "binary $file" "$work/out"
done
run --dir "$bin" search -y --fgrep "good entry" >"$work/out" 2>"$work/err"
expect_eq "binary files in a search: status 0" 0 $?
expect_contains "binary files in a search: the good log is searched" "$(cat "$work/out")" "good entry"

# --- NUL bytes inside lines: shown as ^@, searched through, no line lost
nul="$work/nul.log"
{ printf '2024-03-05 09:00:00.000000 [NOTICE] test.c:1 be\0fore\n'
  printf '\0attached after a NUL\n'
  printf '2024-03-05 09:00:01.000000 [NOTICE] test.c:1 \0\0 two NULs then needle\n'; } >"$nul"
run read --blocks "$nul" >"$work/out" 2>"$work/err"
expect_eq "NUL in lines: status 0" 0 $?
expect_eq "NUL in lines: shown visibly" \
    "be^@fore|         ^@attached after a NUL|^@^@ two NULs then needle" \
    "$(grep -v '^── ' "$work/out" | sed -E 's/^[0-9:.]+ +notice - \[general\] //' | paste -sd '|')"
expect_no_raw_controls "NUL in lines" "$work/out"
out=$(run search --file "$nul" --fgrep needle 2>&1 | grep -c 'then needle')
expect_eq "NUL in lines: the entry after them is found" 1 "$out"

# --- ten thousand rotated files: listed and searched in full, oldest first, without running
# out of file descriptors
many="$work/many" && mkdir -p "$many"
for ((i = 0; i < 10000; i++)); do
    TZ=UTC printf -v stamp '%(%Y-%m-%d-%H-%M-%S)T' $((1709625600 + i * 60))
    printf '%s.000000 [NOTICE] test.c:1 needle in file %05d\n' "${stamp:0:10} ${stamp:11:2}:${stamp:14:2}:${stamp:17:2}" "$i" \
        >"$many/freeswitch.log.$stamp"
done
line 23:59:59.000000 "needle in file active" >"$many/freeswitch.log"
(ulimit -n 64 && run --dir "$many" list) >"$work/out" 2>"$work/err"
expect_eq "10,000 files: list status 0" 0 $?
expect_eq "10,000 files: every file listed" 10001 "$(grep -c 'freeswitch.log' "$work/out")"
expect_eq "10,000 files: listed in order" "" \
    "$(grep -o 'freeswitch.log.2[-0-9]*' "$work/out" | sort -c 2>&1 | head -n 1)"
(ulimit -n 64 && run --dir "$many" search -y --fgrep needle) >"$work/out" 2>"$work/err"
expect_eq "10,000 files: search status 0" 0 $?
expect_eq "10,000 files: quiet" "" "$(cat "$work/err")"
expect_eq "10,000 files: every match, oldest first" \
    "$(seq -f 'needle in file %05g' 0 9999; echo 'needle in file active')" \
    "$(grep -o 'needle in file .*' "$work/out")"

# --- unreadable files and directories. Root reads them anyway, so as root the cases run as
# nobody (setpriv); where that is impossible they are skipped, saying so.
as_user=()
if ((EUID == 0)); then
    if setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    else
        as_user=(skip)
    fi
fi
locked="$work/locked" && mkdir -p "$locked/dir"
line 09:00:00.000000 "readable entry" >"$locked/freeswitch.log"
line 08:00:00.000000 "unreadable entry" >"$locked/freeswitch.log.2024-03-05-08-59-59"
line 09:00:00.000000 "entry in a closed directory" >"$locked/dir/freeswitch.log"
chmod 000 "$locked/freeswitch.log.2024-03-05-08-59-59" "$locked/dir"
if [[ "${as_user[*]}" == skip ]]; then
    echo "skipped: unreadable files and directories (root, and setpriv cannot drop to nobody)"
else
    denied="$locked/freeswitch.log.2024-03-05-08-59-59"
    "${as_user[@]}" timeout 60 "$TESSLY" --color never --dir "$locked" search -y \
        --fgrep entry >"$work/out" 2>"$work/err"
    expect_eq "unreadable file in a search: status 1" 1 $?
    expect_eq "unreadable file in a search: named" \
        "skipping $denied: open failed: Permission denied" "$(plain_err)"
    expect_contains "unreadable file in a search: the rest printed" "$(cat "$work/out")" \
        "readable entry"
    for command in read tail; do
        "${as_user[@]}" timeout 60 "$TESSLY" "$command" "$denied" >/dev/null 2>"$work/err"
        expect_eq "$command unreadable file: status 1" 1 $?
        expect_contains "$command unreadable file: named" "$(cat "$work/err")" \
            "tessly: $denied: Permission denied"
        "${as_user[@]}" timeout 60 "$TESSLY" "$command" "$locked/dir/freeswitch.log" \
            >/dev/null 2>"$work/err"
        expect_eq "$command in an unreadable directory: status 1" 1 $?
        expect_contains "$command in an unreadable directory: named as given" \
            "$(cat "$work/err")" "tessly: $locked/dir/freeswitch.log: Permission denied"
    done
    for command in list "search -y --fgrep entry" "monitor --dump"; do
        # shellcheck disable=SC2086
        "${as_user[@]}" timeout 60 "$TESSLY" --dir "$locked/dir" $command >/dev/null 2>"$work/err"
        expect_eq "$command on an unreadable directory: status 1" 1 $?
        expect_contains "$command on an unreadable directory: named" "$(cat "$work/err")" \
            "tessly: $locked/dir"
    done
fi
chmod 755 "$locked/dir"

# --- a read-only log directory: tessly writes nothing there, and everything works
ro="$work/read-only"
"$LOGGEN" --dir "$ro" --files 3 --size 150K --seed 4 --no-truncate >/dev/null
chmod -R a-w "$ro"
before=$(ls -la "$ro")
if [[ "${as_user[*]}" == skip ]]; then ro_user=(); else ro_user=("${as_user[@]}"); fi
for command in list "search -y --fgrep CS_ROUTING" "read freeswitch.log" "monitor --dump"; do
    # shellcheck disable=SC2086
    (cd "$ro" && "${ro_user[@]}" timeout 60 "$TESSLY" --color never --dir "$ro" $command) \
        >"$work/out" 2>"$work/err"
    expect_eq "read-only directory, $command: status 0" 0 $?
    [[ -s "$work/out" ]] || fail "read-only directory, $command: printed nothing"
done
"${ro_user[@]}" timeout 3 "$TESSLY" --color never --dir "$ro" tail --lines 5 >"$work/out" 2>"$work/err"
expect_eq "read-only directory, tail: still following when stopped" 124 $?
expect_eq "read-only directory, tail: the last lines" 5 "$(grep -cvE '^(── |  )' "$work/out" || true)"
expect_eq "read-only directory: nothing written there" "$before" "$(ls -la "$ro")"
chmod -R u+w "$ro"

# --- link loops: a freeswitch.log pointing to itself, and a log directory that is a loop
loop="$work/loop" && mkdir -p "$loop"
line 08:00:00.000000 "rotated entry" >"$loop/freeswitch.log.2024-03-05-08-59-59"
ln -s freeswitch.log "$loop/freeswitch.log"
ln -s . "$loop/sub"
for command in read tail; do
    run "$command" "$loop/freeswitch.log" >/dev/null 2>"$work/err"
    expect_eq "$command on a link loop: status 1" 1 $?
    expect_eq "$command on a link loop: named" \
        "tessly: $loop/freeswitch.log: Too many levels of symbolic links" "$(cat "$work/err")"
done
run --dir "$loop" monitor --dump >/dev/null 2>"$work/err"
expect_eq "monitor on a link loop: status 1" 1 $?
expect_eq "monitor on a link loop: named" \
    "tessly: $loop/freeswitch.log: Too many levels of symbolic links (os error 40)" \
    "$(cat "$work/err")"
# Links are never listed, looping or not; the rotated file still is.
out=$(run --dir "$loop" list 2>"$work/err")
expect_eq "list beside a link loop: status 0" 0 $?
expect_eq "list beside a link loop: the regular file alone" "freeswitch.log.2024-03-05-08-59-59" \
    "$(grep -o 'freeswitch.log[.0-9-]*' <<<"$out")"
ln -s dirloop "$work/dirloop"
for command in list "search -y --fgrep x"; do
    # shellcheck disable=SC2086
    run --dir "$work/dirloop" $command >/dev/null 2>"$work/err"
    expect_eq "$command on a directory loop: status 1" 1 $?
    expect_eq "$command on a directory loop: named" \
        "tessly: $work/dirloop: Too many levels of symbolic links (os error 40)" "$(cat "$work/err")"
done

# --- tail while the log is truncated to less than was read, then replaced by another file
# in one rename (the name never missing): the new lines, each once, in order
tailed="$work/tailed" && mkdir -p "$tailed"
seq_lines() { # from to
    local n
    for ((n = $1; n <= $2; n++)); do line "09:00:$(printf %02d $((n % 60))).000000" "seq $(printf %04d "$n")"; done
}
wait_for_seq() { # N: until line N is printed (at most about 20 s)
    local i
    for ((i = 0; i < 80; i++)); do
        grep -q "seq $(printf %04d "$1")\$" "$tailed.out" && return 0
        sleep 0.25
    done
    return 1
}
seq_lines 1 100 >"$tailed/freeswitch.log"
timeout 120 "$TESSLY" --color never tail "$tailed/freeswitch.log" --lines 1000 >"$tailed.out" 2>"$tailed.err" &
follower=$!
wait_for_seq 100 || fail "tail: the lines before the truncation"
: >"$tailed/freeswitch.log"
sleep 0.5
seq_lines 101 110 >>"$tailed/freeswitch.log"
wait_for_seq 110 || fail "tail: the lines after the truncation"
seq_lines 111 130 >"$tailed/next.log"
mv -f "$tailed/next.log" "$tailed/freeswitch.log"
wait_for_seq 130 || fail "tail: the lines of the replacing file"
seq_lines 131 140 >>"$tailed/freeswitch.log"
wait_for_seq 140 || fail "tail: the lines appended to the replacing file"
kill "$follower" 2>/dev/null
wait "$follower" 2>/dev/null
expect_eq "tail across truncation and replacement: every line once, in order" \
    "$(seq -f 'seq %04g' 1 140)" "$(grep -oE 'seq [0-9]{4}$' "$tailed.out")"

# --- endless input (an endless line of NUL bytes on standard input): read in pieces with one
# warning, in bounded memory, until stopped; a status 124 means it was still running. The
# pieces are lines attached to one entry, so memory stays bounded only where an entry keeps a
# bounded number of them ("… N more attached lines").
cap_check=$({ line 09:00:00.000000 entry; yes attached | head -n 100001; } |
    run read --blocks - 2>/dev/null | tail -n 3)
if [[ "$cap_check" != *"more attached lines"* ]]; then
    echo "skipped: endless input (this build keeps every attached line of an entry)"
else
    with_memory_limit 1024 timeout 5 "$TESSLY" --color never read - </dev/zero >/dev/null 2>"$work/err"
    expect_eq "endless input: still reading when stopped" 124 $?
    expect_eq "endless input: one warning" \
        "-:1: line longer than 16 MiB, read on as further lines of at most that size" "$(plain_err)"
fi

# --- an .xz whose header declares a 2 GiB dictionary: refused before any allocation
# The LZMA2 property byte of the block header (after the 12-byte stream header, the header
# size and flags bytes, the filter id 0x21 and the property size 1), then the header's CRC32,
# which gzip's trailer carries for the same bytes.
xz_with_dictionary() { # in out property-byte
    cp "$1" "$2"
    local size=$((($(od -An -tu1 -j12 -N1 "$2") + 1) * 4))
    [[ "$(od -An -tx1 -j13 -N3 "$2" | tr -d ' ')" == 002101 ]] || return 1
    printf "\\x$(printf %02x "$3")" | dd of="$2" bs=1 seek=16 conv=notrunc status=none
    head -c $((12 + size - 4)) "$2" | tail -c $((size - 4)) | gzip -c | tail -c 8 | head -c 4 |
        dd of="$2" bs=1 seek=$((12 + size - 4)) conv=notrunc status=none
}
dict="$work/dictionary" && mkdir -p "$dict"
line 09:00:00.000000 "inside the archive" | xz -1 -T1 >"$work/plain.xz"
xz_with_dictionary "$work/plain.xz" "$dict/freeswitch.log.2024-03-05-08-59-59.xz" 38 ||
    fail "dictionary: xz wrote an unexpected block header"
xz -t "$dict/freeswitch.log.2024-03-05-08-59-59.xz" 2>/dev/null ||
    [[ $? == 1 ]] || fail "dictionary: the crafted header is not well formed"
line 09:00:00.000000 "active entry" >"$dict/freeswitch.log"
with_memory_limit 400 timeout 60 "$TESSLY" --color never read "$dict/freeswitch.log.2024-03-05-08-59-59.xz" \
    >/dev/null 2>"$work/err"
expect_eq "2 GiB dictionary, read: status 1" 1 $?
expect_eq "2 GiB dictionary, read: named" \
    "$dict/freeswitch.log.2024-03-05-08-59-59.xz: needs 2049 MiB to decompress, more than the 512 MiB limit" \
    "$(plain_err)"
with_memory_limit 400 timeout 60 "$TESSLY" --color never --dir "$dict" search -y --fgrep entry \
    >"$work/out" 2>"$work/err"
expect_eq "2 GiB dictionary, search: status 1" 1 $?
expect_contains "2 GiB dictionary, search: named" "$(plain_err)" "needs 2049 MiB to decompress"
expect_contains "2 GiB dictionary, search: the rest printed" "$(cat "$work/out")" "active entry"

# --- -B with an absurd count: no match prints nothing; a match prints everything before it
big_b="$work/before.log"
"$LOGGEN" --out "$big_b" --size 300K --seed 6 --no-truncate >/dev/null
run search --file "$big_b" -B 99999999999 --fgrep "no such text anywhere" >"$work/out" 2>"$work/err"
expect_eq "-B 99999999999, no match: status 0" 0 $?
expect_eq "-B 99999999999, no match: nothing printed" "" "$(cat "$work/out")"
line 23:59:59.000000 "the one match" >>"$big_b"
entries=$(run read --stats "$big_b" 2>&1 >/dev/null | sed -nE 's/^([0-9]+) entries,.*/\1/p')
run search --file "$big_b" -B 99999999999 --fgrep "the one match" --json >"$work/out" 2>"$work/err"
expect_eq "-B 99999999999, a match: status 0" 0 $?
expect_eq "-B 99999999999, a match: every entry before it" "$entries" "$(grep -c . "$work/out")"

# --- tail --lines with an absurd count: the whole file, once
run tail --lines 99999999999 "$big_b" >"$work/out" 2>"$work/err" &
follower=$!
sleep 3
kill "$follower" 2>/dev/null
wait "$follower" 2>/dev/null
expect_contains "tail --lines 99999999999: the whole file" "$(cat "$work/out")" "the one match"
expect_eq "tail --lines 99999999999: quiet" "" "$(cat "$work/err")"

finish
