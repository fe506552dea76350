#!/usr/bin/env bash
# --call-id: the channels whose SIP Call-ID is given are selected as if their UUIDs were given
# with -u, in search, read and tail; a generated call (the manifest knows its Call-ID) and a real
# one from the corpus.
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 4 --size 2M --seed 17 --manifest "$work/manifest" >/dev/null
channels() { grep -oE '^ *[0-9:.]+ +[a-z-]+ [0-9a-f-]{36} ' | awk '{print $3}' | sort -u; }

# A call whose A-leg received its INVITE with a Call-ID, and whose B-leg exists.
read -r call uuid sip < <(awk -F'\t' '$1 == "sip" { print $2, $3, $4 }' "$work/manifest" |
    while read -r c u s; do
        [[ $(grep -cP "^leg\t$c\t" "$work/manifest") -ge 2 ]] && { echo "$c $u $s"; break; }
    done)
[[ -n "$sip" ]] || fail "the manifest names a Call-ID"

for related in "" --related; do
    by_id=$("$TESSLY" --color never --dir "$logs" search -y --call-id "$sip" $related 2>/dev/null)
    by_uuid=$("$TESSLY" --color never --dir "$logs" search -y -u "$uuid" $related 2>/dev/null)
    [[ -n "$by_id" ]] || fail "search --call-id $related prints the call"
    expect_eq "search --call-id $related equals -u" "$by_uuid" "$by_id"
done
expect_eq "search --call-id: only that channel" "$uuid" \
    "$("$TESSLY" --color never --dir "$logs" search -y --call-id "$sip" 2>/dev/null | channels)"

active="$logs/freeswitch.log"
read -r auuid asip < <(grep -m1 -oE '^[0-9a-f-]{36} .* receiving invite .* call-id: [^ ]+' "$active" |
    sed -E 's/^([0-9a-f-]{36}) .* call-id: ([^ ]+)$/\1 \2/')
expect_eq "read --call-id equals read -u" \
    "$("$TESSLY" --color never read "$active" -u "$auuid" --session 2>/dev/null)" \
    "$("$TESSLY" --color never read "$active" --call-id "$asip" --session 2>/dev/null)"

# Nothing carries it: a note, no entries, success.
out=$("$TESSLY" --dir "$logs" search -y --call-id no-such-call@nowhere 2>"$work/err")
expect_eq "unknown Call-ID: status 0" 0 $?
expect_eq "unknown Call-ID: no entries" "" "$out"
expect_eq "unknown Call-ID: note" "no channel carries the Call-ID no-such-call@nowhere" "$(cat "$work/err")"

# Usage errors.
"$TESSLY" --dir "$logs" search -y --call-id '' >/dev/null 2>"$work/err"
expect_eq "empty --call-id: status 2" 2 $?
expect_contains "empty --call-id: message" "$(cat "$work/err")" "--call-id"
"$TESSLY" read - --call-id x <"$active" >/dev/null 2>"$work/err"
expect_eq "read - --call-id: status 2" 2 $?

# tail: a channel is shown from the entry that names its Call-ID on.
live="$work/live.log"
: >"$live"
"$TESSLY" --color never tail "$live" --lines 0 --call-id "abc123@10.0.0.1" >"$work/tail.out" 2>"$work/tail.err" &
tail_pid=$!
sleep 1
u=bbbbbbbb-1111-4111-8111-111111111111
{
    printf '%s 2024-03-05 09:00:00.000000 [NOTICE] switch_channel.c:1 New Channel sofia/internal/1000@pbx [%s]\n' "$u" "$u"
    printf '%s 2024-03-05 09:00:00.100000 [INFO] sofia.c:10460 sofia/internal/1000@pbx receiving invite from 10.0.0.1:5060 version: 1.10.11 call-id: abc123@10.0.0.1\n' "$u"
    printf '%s 2024-03-05 09:00:00.200000 [DEBUG] switch_core_state_machine.c:1 (sofia/internal/1000@pbx) State NEW\n' "$u"
    printf 'cccccccc-1111-4111-8111-111111111111 2024-03-05 09:00:00.300000 [DEBUG] switch_core_state_machine.c:1 (sofia/internal/1001@pbx) State NEW\n'
    printf '%s 2024-03-05 09:00:00.400000 [NOTICE] switch_channel.c:1 Hangup sofia/internal/1000@pbx [CS_EXECUTE] [NORMAL_CLEARING]\n' "$u"
} >>"$live"
for _ in $(seq 1 40); do
    grep -q "Hangup sofia/internal/1000" "$work/tail.out" && break
    sleep 0.25
done
kill "$tail_pid" 2>/dev/null
wait "$tail_pid" 2>/dev/null
expect_eq "tail --call-id: from the INVITE on, that channel only" \
    "$u [sip-invite]
$u [state-change]
$u [channel-lifecycle]" \
    "$(awk '{ print $3, $4 }' "$work/tail.out")"

# A real call of the corpus, by the Call-ID its INVITE carried; --related adds its B-leg.
corpus_log="$CORPUS/01-fs-kam-pbx-calls-1.10.12.log"
if [[ -f "$corpus_log" ]]; then
    expect_eq "corpus call by Call-ID" "5d16f92e-8a24-4215-9c4f-1950c7ec07cf" \
        "$("$TESSLY" --color never read "$corpus_log" --call-id 4_749455938@172.20.10.11 2>/dev/null | channels)"
    expect_eq "corpus call by Call-ID, related" "5d16f92e-8a24-4215-9c4f-1950c7ec07cf
734cfeec-ccf1-4528-b443-7c5a1fbf93ba" \
        "$("$TESSLY" --color never read "$corpus_log" --call-id 4_749455938@172.20.10.11 --related 2>/dev/null | channels)"
else
    echo "corpus not here: skipped"
fi

finish
