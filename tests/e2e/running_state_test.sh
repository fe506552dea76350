#!/usr/bin/env bash
# FreeSWITCH 1.6 to 1.10 enter CS_HANGUP only through "Running State Change CS_HANGUP": on the
# real logs of the corpus, --session shows after each such line the state it names.
source "$(dirname "$0")/lib.sh"

if [[ ! -d "$CORPUS" ]]; then
    echo "skipped: no corpus at $CORPUS"
    finish
fi
for file in "$CORPUS"/*.log; do "$TESSLY" --color never read "$file" --session 2>/dev/null; done >"$work/out"
# Each "Running State Change CS_X" entry with a session is followed by its annotation.
read -r checked wrong < <(awk '
    want != "" {
        if ($0 ~ /^         session /) { n++; if (index($0 " ", " state=" want " ") == 0) bad++ }
        want = ""
    }
    match($0, /Running State Change CS_[A-Z_]+/) { want = substr($0, RSTART + 21, RLENGTH - 21) }
    END { print n + 0, bad + 0 }' "$work/out")
[[ "$checked" -ge 324 ]] || fail "the corpus has Running State Change lines with sessions ($checked)"
expect_eq "every Running State Change sets the state it names" 0 "$wrong"

# One call of the corpus: after the hangup the channel is no longer shown as executing.
call=5d16f92e-8a24-4215-9c4f-1950c7ec07cf
out=$("$TESSLY" --color never read "$CORPUS/01-fs-kam-pbx-calls-1.10.12.log" -u "$call" --session 2>/dev/null)
after=$(sed -n '/Running State Change CS_HANGUP/,$p' <<<"$out")
expect_contains "the hangup state" "$after" "state=CS_HANGUP"
expect_eq "no CS_EXECUTE after the hangup" "" "$(grep 'state=CS_EXECUTE' <<<"$after")"
finish
