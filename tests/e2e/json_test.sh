#!/usr/bin/env bash
# --json: every line of the output is one JSON object a real parser accepts, one per entry the
# text output prints, with the same facts; --stats --json is one object; colour, the pager and
# the text markers stay out of it.
source "$(dirname "$0")/lib.sh"
command -v jq >/dev/null || { echo "jq is missing (scripts/setup installs it)"; exit 1; }

# Objects per line, each checked on its own: jq reads the stream, and -e fails on a non-object.
objects_ok() { # file -> "ok" or the first complaint
    jq -e -c 'select(type != "object" or .v != 1)' "$1" >"$work/bad" 2>"$work/jq.err"
    local status=$?
    # 1: no output (every object passed the select); 4: nothing selected at all
    if [[ -s "$work/jq.err" ]]; then head -c 300 "$work/jq.err"; return; fi
    if [[ -s "$work/bad" ]]; then head -c 300 "$work/bad"; return; fi
    [[ $status == 4 || $status == 1 ]] && echo ok || echo "jq status $status"
}
# "line level uuid time" of each entry line of the text output (--color never -n).
text_facts() {
    LC_ALL=C grep -aE '^L *[0-9]+ ' "$1" |
        LC_ALL=C sed -E 's/^L *([0-9]+) (.{15}) +([a-z-]+) ([^ ]+) .*/\1 \3 \4 \2/; s/ +$//; s/  +/ /g'
}
json_facts() {
    jq -r '"\(.line) \(.level // "-") \(.uuid // "-") \(.timestamp // "" | .[11:])" | sub(" +$"; "")' "$1"
}

log="$work/glued.log"
"$LOGGEN" --out "$log" --size 2M --seed 31 --cut-rate 0.3 --bad-utf8-rate 0.2 >/dev/null

"$TESSLY" --color never read "$log" --json >"$work/all.json" 2>"$work/err"
expect_eq "read --json exits 0" 0 $?
expect_eq "every line is an object with v=1" ok "$(objects_ok "$work/all.json")"
"$TESSLY" --color never read "$log" -n >"$work/all.txt"
expect_eq "as many objects as text entries" "$(text_facts "$work/all.txt" | wc -l)" "$(wc -l <"$work/all.json")"
expect_eq "line, level, uuid and time agree with the text" "$(text_facts "$work/all.txt")" "$(json_facts "$work/all.json")"
grep -q 'record cut by mod_logfile' "$work/all.json" || fail "the generated log has glued records"
expect_eq "invalid UTF-8 arrives as U+FFFD" 1 "$(grep -c -m1 $'\xef\xbf\xbd' "$work/all.json")"

# Messages: the execute entries print their message whole in the text too.
expect_eq "messages agree" \
    "$(LC_ALL=C grep -aE '^L .* \[execute\([^)]*\)\] ' "$work/all.txt" | head -50 | LC_ALL=C sed -E 's/^[^[]*\[execute\([^)]*\)\] //')" \
    "$(jq -r 'select(.category == "execute") | .message' "$work/all.json" | head -50)"

# One object of each block kind, with its structured members.
for kind in sdp codec-negotiation channel-data; do
    n=$(jq -c "select(.block.kind == \"$kind\")" "$work/all.json" | wc -l)
    [[ $n -gt 0 ]] || fail "a $kind block"
done
expect_eq "sdp block summary" true \
    "$(jq -s '[.[] | select(.block.kind == "sdp" and .block.media != null)] | .[0].block.media[0].codecs[0].name | type == "string"' "$work/all.json")"
expect_eq "codec block chosen" true \
    "$(jq -s '[.[] | select(.block.kind == "codec-negotiation")] | .[0].block | (.offered | length > 0) and (.chosen.name | type == "string")' "$work/all.json")"
expect_eq "channel-data block" true \
    "$(jq -s '[.[] | select(.block.kind == "channel-data")] | .[0].block | (.fields["Channel-Name"] | type == "string") and (.variables | length > 0)' "$work/all.json")"
expect_eq "attached only when present" 0 "$(jq -c 'select(has("attached") and (.attached | length) == 0)' "$work/all.json" | wc -l)"
expect_eq "file names the input" "$log" "$(jq -r .file "$work/all.json" | sort -u)"

# --session, context, colour and the pager.
uuid=$(grep -m1 -oE '^[0-9a-f-]{36} .*New Channel ' "$log" | cut -c1-36)
"$TESSLY" --color always read "$log" --json --session -u "$uuid" >"$work/session.json"
grep -q $'\x1b' "$work/session.json" && fail "no colour with --json"
expect_eq "session on every object" 0 "$(jq -c 'select(.session == null)' "$work/session.json" | wc -l)"
expect_eq "session fields" true "$(jq -s 'map(.session.channel_name) | any(. != null)' "$work/session.json")"
"$TESSLY" --dir "$work" search --file "$log" --json -C 2 -c dtmf >"$work/context.json"
expect_eq "context entries marked" true \
    "$(jq -s '(map(select(.context == true)) | length > 0) and (map(select(.category == "dtmf" and .context != true)) | length > 0)' "$work/context.json")"
expect_eq "no separators or markers" 0 "$(grep -cv '^{' "$work/context.json")"
if command -v script >/dev/null; then
    TESSLY_PAGER="sed s/^/PAGED:/" script -qec "'$TESSLY' --pager read '$log' --json -c dtmf 2>/dev/null" /dev/null |
        tr -d '\r' >"$work/paged"
    grep -q PAGED: "$work/paged" && fail "--json skips the pager"
    expect_eq "--json on a terminal: objects" ok "$(objects_ok "$work/paged")"
fi

# --stats --json: one object, the same counts as the text summary.
"$TESSLY" read "$log" --json --stats --session >"$work/stats.json" 2>"$work/stats.err"
expect_eq "stats: one line" 1 "$(wc -l <"$work/stats.json")"
expect_eq "stats: no summary on stderr" 0 "$(grep -c ' sessions$' "$work/stats.err")"
"$TESSLY" read "$log" --stats --session 2>"$work/stats.txt" >/dev/null
expect_eq "stats: counts" "$(grep ' sessions$' "$work/stats.txt")" \
    "$(jq -r '"\(.entries) entries, \(.lines) lines, \(.unclassified) unclassified, \(.sessions) sessions"' "$work/stats.json")"

# A write error other than a closed pipe fails the run; a closed pipe does not.
if [[ -w /dev/full ]]; then
    "$TESSLY" read "$log" --json >/dev/full 2>"$work/full.err"
    expect_eq "write error: status 1" 1 $?
    expect_contains "write error: message" "$(cat "$work/full.err")" "tessly: "
fi
"$TESSLY" read "$log" --json 2>"$work/pipe.err" | head -n 1 >/dev/null
expect_eq "closed pipe: status 0" 0 "${PIPESTATUS[0]}"

# The real logs of the corpus, when it is here.
if [[ -d "$CORPUS" ]]; then
    for f in "$CORPUS"/*.log; do
        name=$(basename "$f")
        "$TESSLY" --color never read "$f" --json --session >"$work/c.json" 2>/dev/null
        expect_eq "corpus $name: objects" ok "$(objects_ok "$work/c.json")"
        "$TESSLY" --color never read "$f" -n >"$work/c.txt" 2>/dev/null
        expect_eq "corpus $name: one object per entry" "$(text_facts "$work/c.txt" | wc -l)" "$(wc -l <"$work/c.json")"
    done
else
    echo "corpus not here: skipped"
fi

finish
