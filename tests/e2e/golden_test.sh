#!/usr/bin/env bash
# read's printed output, byte for byte: every case of $DATA/golden/cases is run in $DATA/golden and
# its standard output, standard error and exit status are compared with $DATA/expected/NAME.out,
# NAME.err and NAME.status. After a deliberate change of the output, scripts/refresh-golden
# rewrites the expected files (it runs this script with GOLDEN_REFRESH=1); read the diff before
# committing it.
source "$(dirname "$0")/lib.sh"

cases="$DATA/golden/cases"
expected="$DATA/expected"
refresh=${GOLDEN_REFRESH:-0}
# The run must not depend on the caller's environment.
unset TESSLY_DIR TESSLY_LOG TESSLY_LOG_STYLE TESSLY_PAGER TESSLY_CONFIRM_SIZE

show() { # a file with escape bytes made visible, for failure reports
    sed -e 's/\x1b/<ESC>/g' "$1"
}

names=()
while IFS= read -r line || [[ -n "$line" ]]; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    name=${line%%:*}
    args=${line#*: }
    names+=("$name")
    got="$work/$name"
    (
        cd "$DATA/golden" || exit 1
        eval "\"\$TESSLY\" $args" >"$got.out" 2>"$got.err"
        echo $? >"$got.status"
    )
    for ext in out err status; do
        if ((refresh)); then
            cp "$got.$ext" "$expected/$name.$ext"
        elif [[ ! -f "$expected/$name.$ext" ]]; then
            fail "$name: no expected $name.$ext (run scripts/refresh-golden)"
        elif ! cmp -s "$expected/$name.$ext" "$got.$ext"; then
            fail "$name.$ext differs (tessly $args)"$'\n'"$(diff -u <(show "$expected/$name.$ext") \
                <(show "$got.$ext") | head -n 60)"
        fi
    done
done <"$cases"

# An expected file without its case is left over from a renamed or removed case.
for file in "$expected"/*; do
    [[ -e "$file" ]] || continue
    base=$(basename "$file")
    base=${base%.*}
    if [[ " ${names[*]} " != *" $base "* ]]; then
        if ((refresh)); then rm -f "$file"; else fail "$file belongs to no case"; fi
    fi
done
((refresh)) && echo "refreshed ${#names[@]} cases in $expected"
finish
