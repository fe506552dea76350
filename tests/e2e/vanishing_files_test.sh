#!/usr/bin/env bash
# Files of the log directory come and go while tessly reads it: logrotate renames the rotated
# files, and xz removes each file it compressed once the .xz is written. A file that is gone
# between the directory listing and its metadata or its opening is no error: `list` and
# `search` go on as if it had not been listed. Raced here a few hundred times.
source "$(dirname "$0")/lib.sh"

logs="$work/logs" && mkdir -p "$logs"
"$LOGGEN" --dir "$logs" --files 4 --size 60K --seed 9 >/dev/null
stash="$work/stash" && mkdir -p "$stash"
plain=$(ls "$logs"/freeswitch.log.2* | grep -v '\.xz$' | head -n 1)
name=$(basename "$plain")
xz -1 -k -c "$plain" >"$stash/$name.xz"
cp "$plain" "$stash/$name"
renamed="$logs/freeswitch.log.2099-01-01-00-00-00"

# In turn: the file is compressed (the .xz appears, then the plain file goes), uncompressed
# again the same way, and renamed to another stamp and back.
churn() {
    while :; do
        ln -f "$stash/$name.xz" "$logs/$name.xz" && rm -f "$logs/$name"
        ln -f "$stash/$name" "$logs/$name" && rm -f "$logs/$name.xz"
        mv "$logs/$name" "$renamed" && mv "$renamed" "$logs/$name"
    done
}
churn &
churner=$!

failed_runs=0
for ((i = 0; i < 150; i++)); do
    for command in list search; do
        if [[ $command == list ]]; then
            "$TESSLY" --dir "$logs" list >/dev/null 2>"$work/err"
        else
            # Every other search has a date bound, which opens the files for a time seek.
            from=()
            ((i % 2)) && from=(--from 2024-03-05)
            "$TESSLY" --color never --dir "$logs" search -y "${from[@]}" --fgrep "State Change" \
                >/dev/null 2>"$work/err"
        fi
        status=$?
        if ((status != 0)) || [[ -s "$work/err" ]]; then
            ((failed_runs++ < 3)) && fail "$command run $i: status $status: $(cat "$work/err")"
        fi
    done
done
kill "$churner" && wait "$churner" 2>/dev/null
expect_eq "no run of 300 failed or complained" 0 "$failed_runs"

# What the search reads is still checked: a named file that is missing fails the run.
"$TESSLY" --color never search --file "$work/missing.log" --fgrep x >/dev/null 2>"$work/err"
expect_eq "a missing --file: status 1" 1 $?
expect_contains "a missing --file: named" "$(cat "$work/err")" \
    "skipping $work/missing.log: open failed: No such file or directory"

finish
