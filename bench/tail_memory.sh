#!/usr/bin/env bash
# The memory of a long `tessly tail`: peak resident size while it follows a log through many
# finished calls. A tail that keeps every call it has seen grows with the log; one that lets
# the finished calls go stays near the calls of the last minutes.
#
#   bench/tail_memory.sh [BUILD_DIR] [OTHER_TESSLY...]   (default build/release)
#
# A log of TAIL_CALLS (default 600000) finished calls, TAIL_CPS (default 10) new calls a second
# of log time, is appended to a followed file while each tessly tails it (one at a time,
# `--lines 0`, a filter that only the last line matches, so printing costs nothing). When that
# line is printed the follower is stopped and /usr/bin/time -v gives its peak resident size.
# Each call is two legs: an inbound A-leg that bridges to a gateway, the B-leg FreeSWITCH
# creates for it, both hung up and destroyed. TAIL_LOG=FILE appends FILE (e.g. a loggen log)
# instead. Every follower runs under `ulimit -v` of TAIL_VMEM_MIB (default 4096).
set -euo pipefail

build=${1:-build/release}
shift || true
followers=("$build/tessly" "$@")
calls=${TAIL_CALLS:-600000}
cps=${TAIL_CPS:-10}
vmem=${TAIL_VMEM_MIB:-4096}
sentinel="tail-memory-bench-end-of-log"

for tool in "${followers[@]}"; do
    [[ -x "$tool" ]] || { echo "tail memory: $tool not found; build first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "tail memory: /usr/bin/time is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessly-tail-memory.XXXXXX")
follower=""
cleanup() {
    if [[ -n "$follower" ]]; then
        for pid in $(ps -o pid= --ppid "$follower") "$follower"; do kill "$pid" 2>/dev/null || true; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The calls, in log order: every leg's lines carry its channel UUID.
write_calls() {
    awk -v calls="$calls" -v cps="$cps" 'BEGIN {
        t0 = 1709625600
        for (i = 0; i < calls; i++) {
            s = t0 + int(i / cps)
            ts = strftime("%Y-%m-%d %H:%M:%S", s, 1) sprintf(".%06d", (i % cps) * int(1000000 / cps))
            a = sprintf("%08x-aaaa-4aaa-8aaa-%012x", i % 4294967296, i)
            b = sprintf("%08x-bbbb-4bbb-8bbb-%012x", i % 4294967296, i)
            caller = 1000 + i % 100
            an = "sofia/internal/" caller "@10.0.0.1"
            bn = "sofia/gateway/carrier/+1555" sprintf("%07d", i % 10000000)
            p = " " ts " 98.00% "
            print a p "[NOTICE] switch_channel.c:1142 New Channel " an " [" a "]"
            print a p "[DEBUG] switch_core_state_machine.c:581 (" an ") State Change CS_INIT -> CS_ROUTING"
            print a p "[INFO] mod_dialplan_xml.c:637 Processing " caller " <" caller ">->+1555 in context default"
            print a p "[INFO] switch_cpp.cpp:1466 EXECUTE [depth=0] " an " bridge(" bn ")"
            print b p "[NOTICE] switch_channel.c:1142 New Channel " bn " [" b "]"
            print b p "[DEBUG] switch_channel.c:3372 (" bn ") Callstate Change DOWN -> ACTIVE"
            print a p "[NOTICE] switch_channel.c:4112 Hangup " an " [CS_EXECUTE] [NORMAL_CLEARING]"
            print a p "[DEBUG] switch_core_state_machine.c:581 (" an ") State Change CS_HANGUP -> CS_DESTROY"
            print b p "[NOTICE] switch_channel.c:4112 Hangup " bn " [CS_EXCHANGE_MEDIA] [NORMAL_CLEARING]"
            print b p "[DEBUG] switch_core_state_machine.c:581 (" bn ") State Change CS_HANGUP -> CS_DESTROY"
            print b p "[DEBUG] switch_core_session.c:1740 Session " i " (" bn ") Ended"
        }
    }'
}

log="$work/freeswitch.log"
source_log="$work/calls.log"
if [[ -n "${TAIL_LOG:-}" ]]; then
    source_log=$TAIL_LOG
    what="$(du -h "$source_log" | cut -f1) of $source_log"
else
    write_calls >"$source_log"
    what="$calls finished calls at $cps a second ($(du -h "$source_log" | cut -f1))"
fi
echo "tail memory: following $what" >&2

printf '%-60s %12s %10s\n' follower 'peak RSS' seconds
for tool in "${followers[@]}"; do
    : >"$log"
    (ulimit -v $((vmem * 1024)) &&
        exec /usr/bin/time -v -o "$work/time" "$tool" --color never tail "$log" --lines 0 \
            --fgrep "$sentinel") >"$work/out" 2>"$work/err" &
    follower=$!
    sleep 1  # the follower has opened the log
    start=$(date +%s.%N)
    cat "$source_log" >>"$log"
    printf '2099-01-01 00:00:00.000000 [NOTICE] bench.c:1 %s\n' "$sentinel" >>"$log"
    while ! grep -q "$sentinel" "$work/out" && kill -0 "$follower" 2>/dev/null; do sleep 0.2; done
    end=$(date +%s.%N)
    # Stops the tessly that /usr/bin/time runs, so that time reports on it.
    for pid in $(ps -o pid= --ppid "$follower"); do kill "$pid" 2>/dev/null || true; done
    wait "$follower" 2>/dev/null || true
    follower=""
    grep -q "$sentinel" "$work/out" || { echo "tail memory: $tool stopped early:" >&2; cat "$work/err" >&2; }
    rss=$(sed -nE 's/^[[:space:]]*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$work/time")
    awk -v name="$tool" -v kb="${rss:-0}" -v a="$start" -v b="$end" \
        'BEGIN { printf "%-60s %9.1f MB %10.1f\n", name, kb / 1024, b - a }'
done
