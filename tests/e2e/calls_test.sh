#!/usr/bin/env bash
# --calls on a generated directory, with the generator's manifest as the truth: every finished
# call appears once, under its A-leg, with its caller, callee, context, cause and legs; ASR and
# ACD agree with the calls.
source "$(dirname "$0")/lib.sh"
command -v jq >/dev/null || { echo "jq is missing (scripts/setup installs it)"; exit 1; }

logs="$work/logs"
man="$work/manifest"
"$LOGGEN" --dir "$logs" --files 3 --size 3M --seed 23 --manifest "$man" >/dev/null
"$TESSLY" --dir "$logs" search -y --calls --json >"$work/calls.json" 2>/dev/null
expect_eq "search --calls --json exits 0" 0 $?
jq -c 'select(.totals != true)' "$work/calls.json" >"$work/rows.json"
totals=$(tail -n 1 "$work/calls.json")
expect_eq "the last object is the totals" true "$(jq .totals <<<"$totals")"

# The finished calls of the manifest: A-leg UUID, caller, callee, context, cause, and whether
# the call was answered (FreeSWITCH itself answers IVR, conference and music-on-hold calls).
awk -F'\t' '$1 == "leg" && $4 == "a" { a[$2] = $3 }
            $1 == "call" && $8 != "-" { kind[$2] = $3; row[$2] = $4 " " $5 " " $6 " " $9 }
            END { for (c in row) print a[c], row[c] }' "$man" | sort >"$work/finished"
awk -F'\t' '$1 == "call" && $8 != "-" {
                answered = ($9 == "NORMAL_CLEARING" || $3 == "ivr" || $3 == "conference" || $3 == "loopback")
                print answered ? "answered" : "failed" }' "$man" | sort | uniq -c >"$work/outcomes.expected"
[[ $(wc -l <"$work/finished") -gt 30 ]] || fail "the manifest has finished calls"

jq -r '"\(.uuid) \(.caller) \(.callee) \(.context) \(.cause)"' "$work/rows.json" | sort >"$work/shown"
expect_eq "every finished call once, with caller, callee, context and cause" "" \
    "$(join -v 1 "$work/finished" "$work/shown" | head -5; comm -23 "$work/finished" "$work/shown" | head -5)"
expect_eq "no call twice" "" "$(jq -r '.legs[]' "$work/rows.json" | sort | uniq -d)"

# Legs: a row holds its A-leg first and only legs of that call; a leg of a finished call that
# the log ties to nothing (an unanswered B-leg dialled without origination_uuid) is a row of
# its own, counted as unknown.
awk -F'\t' '$1 == "leg" { print $3, $2 }' "$man" | sort >"$work/leg_call"
jq -r '.uuid as $a | .legs[] | "\(.) \($a)"' "$work/rows.json" | sort >"$work/leg_row"
join "$work/leg_call" "$work/leg_row" | awk '{ print $3, $2 }' | sort -u >"$work/row_calls"
expect_eq "a row's legs belong to one call" "" "$(awk '{ print $1 }' "$work/row_calls" | uniq -d)"
expect_eq "the A-leg comes first" 0 "$(jq -c 'select(.legs[0] != .uuid)' "$work/rows.json" | wc -l)"
for call in $(awk -F'\t' '$1 == "call" && $8 != "-" { print $2 }' "$man"); do
    a=$(awk -F'\t' -v c="$call" '$1 == "leg" && $2 == c && $4 == "a" { print $3 }' "$man")
    for leg in $(awk -F'\t' -v c="$call" '$1 == "leg" && $2 == c { print $3 }' "$man"); do
        row=$(awk -v l="$leg" '$1 == l { print $2 }' "$work/leg_row")
        if [[ "$row" == "$a" ]]; then continue; fi
        expect_eq "leg $leg of call $call: its own unknown row" "$leg unknown 1" \
            "$(jq -r --arg l "$leg" 'select(.uuid == $l) | "\(.uuid) \(.outcome) \(.legs | length)"' "$work/rows.json")"
    done
done

# ASR: the finished calls are answered or failed as the manifest says; nothing else fails.
jq -r --slurpfile f <(awk '{ print "\"" $1 "\"" }' "$work/finished") \
    'select(.uuid as $u | $f | index($u)) | .outcome' "$work/rows.json" | sort | uniq -c >"$work/outcomes.shown"
expect_eq "answered and failed calls" "$(cat "$work/outcomes.expected")" "$(cat "$work/outcomes.shown")"
expect_eq "failed: only finished calls" "$(awk '$2 == "failed" { print $1 }' "$work/outcomes.expected")" "$(jq .failed <<<"$totals")"
expect_eq "totals count the rows" "$(wc -l <"$work/rows.json") $(jq -s 'map(select(.outcome == "answered")) | length' "$work/rows.json")" \
    "$(jq -r '"\(.calls) \(.answered)"' <<<"$totals")"
expect_eq "ASR" "$(jq -r '(100 * .answered / (.answered + .failed) * 1000 | round) / 1000' <<<"$totals")" "$(jq .asr <<<"$totals")"
# ACD: the mean of the durations of the answered calls that ended, each within its call.
expect_eq "ACD" "$(jq -s '[.[] | select(.outcome == "answered" and .duration != null) | .duration] | (add / length | floor)' "$work/rows.json")" \
    "$(jq .acd <<<"$totals")"
expect_eq "durations within start and end" 0 "$(jq -c 'select(.duration != null and .ring != null and .duration < 0)' "$work/rows.json" | wc -l)"

# The table: one line per call under a header, the totals on stderr.
"$TESSLY" --color never --dir "$logs" search -y --calls >"$work/calls.txt" 2>"$work/totals.txt"
expect_eq "table rows" "$(($(wc -l <"$work/rows.json") + 1))" "$(wc -l <"$work/calls.txt")"
expect_contains "table header" "$(head -1 "$work/calls.txt")" "START"
first=$(head -1 "$work/rows.json")
expect_contains "table row" "$(sed -n 2p "$work/calls.txt")" "$(jq -r '.uuid[:8]' <<<"$first")"
expect_contains "totals on stderr" "$(cat "$work/totals.txt")" \
    "$(jq -r '"\(.calls) calls, \(.answered) answered, \(.failed) failed, \(.unknown) unknown"' <<<"$totals")"
expect_contains "ASR and ACD on stderr" "$(cat "$work/totals.txt")" "ASR "
expect_contains "causes on stderr" "$(cat "$work/totals.txt")" "hangup causes: NORMAL_CLEARING"

# A filter keeps the calls with a matching entry; --call-id picks one call.
read -r call uuid sip < <(awk -F'\t' '$1 == "sip" { print $2, $3, $4; exit }' "$man")
expect_eq "--calls --call-id: that call" "$uuid" \
    "$("$TESSLY" --dir "$logs" search -y --calls --json --call-id "$sip" 2>/dev/null | jq -r 'select(.totals != true) | .uuid')"

# Usage errors name the pair.
for pair in "-A 1" "-B 1" "-C 1" "--stats"; do
    "$TESSLY" --dir "$logs" search -y --calls $pair >/dev/null 2>"$work/err"
    expect_eq "--calls $pair: status 2" 2 $?
    expect_contains "--calls $pair: message" "$(cat "$work/err")" "--calls cannot be used with"
done

finish
