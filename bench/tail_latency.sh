#!/usr/bin/env bash
# How long after a line is written to the log `tessly tail` prints it, against `tail -n0 -F`
# on the same log in the same run.
#
#   bench/tail_latency.sh [BUILD_DIR] [OTHER_TESSLY...]   (default build/release)
#
# A writer appends TAIL_LINES (default 50) FreeSWITCH-shaped lines to a fresh log, one at a
# time with a pause of 20 to 79 ms between them (varied, so that a follower that polls is met
# at every point of its period), each line carrying the wall-clock time at which it was
# written. Every follower runs at once, from before the first line: BUILD_DIR/tessly, each
# OTHER_TESSLY given (e.g. another build, to compare before and after), and `tail -n0 -F`.
# A stamper beside each follower notes the time each printed line arrives. Reported per
# follower: the lines received (every one must arrive, once), and the median, 90th percentile
# and largest latency in milliseconds.
set -euo pipefail

build=${1:-build/release}
shift || true
followers=("$build/tessly" "$@")
count=${TAIL_LINES:-50}

for tool in "${followers[@]}"; do
    [[ -x "$tool" ]] || { echo "tail bench: $tool not found; build first" >&2; exit 1; }
done
command -v tail >/dev/null || { echo "tail bench: tail is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tessly-tail-bench.XXXXXX")
pids=()
cleanup() {
    local pid
    # The followers; each stamper ends when its follower's output closes.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
log="$work/freeswitch.log"
: >"$log"

# Prefixes each line read with the time it arrived ($EPOCHREALTIME: a builtin, no process
# started per line).
stamp() {
    local line
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
}

names=()
for i in "${!followers[@]}"; do
    names+=("tessly[$i] ${followers[$i]}")
    "${followers[$i]}" --color never tail "$log" --lines 0 2>"$work/$i.err" > >(stamp >"$work/$i.out") &
    pids+=($!)
done
names+=("tail -n0 -F")
tail_index=${#followers[@]}
tail -n0 -F "$log" 2>/dev/null > >(stamp >"$work/$tail_index.out") &
pids+=($!)
sleep 1  # every follower has opened the log

exec 3>>"$log"
for ((n = 1; n <= count; n++)); do
    printf '2024-03-05 09:00:%02d.000000 [NOTICE] bench.c:1 latency seq %d written %s\n' \
        $((n % 60)) "$n" "$EPOCHREALTIME" >&3
    sleep "0.0$((20 + (n * 37) % 60))"
done
exec 3>&-
sleep 1  # the last line reaches the slowest follower
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
wait "${pids[@]}" 2>/dev/null || true
sleep 0.2  # the stampers write what they hold
pids=()

printf '%-50s %9s %9s %10s %10s %10s\n' follower lines repeated 'median ms' 'p90 ms' 'max ms'
for i in "${!names[@]}"; do
    # "<arrived> ... latency seq N written <written>" -> "N latency-in-ms", sorted by latency.
    sed -nE 's/^([0-9.]+) .*latency seq ([0-9]+) written ([0-9.]+)$/\2 \1 \3/p' "$work/$i.out" |
        awk '{ printf "%s %.3f\n", $1, ($2 - $3) * 1000 }' | sort -k2,2g |
        awk -v name="${names[$i]}" -v want="$count" '
            { total++ } !seen[$1]++ { ms[++n] = $2 }
            END {
                if (n == 0) { printf "%-50s %5d/%-3d %9d %10s %10s %10s\n", name, 0, want, 0, "-", "-", "-"; exit }
                p90 = int(n * 0.9 + 0.5); if (p90 < 1) p90 = 1
                printf "%-50s %5d/%-3d %9d %10.3f %10.3f %10.3f\n", name, n, want, total - n,
                    ms[int((n + 1) / 2)], ms[p90], ms[n]
            }'
done
for i in "${!followers[@]}"; do
    [[ -s "$work/$i.err" ]] && { echo "tessly[$i] said:" >&2; cat "$work/$i.err" >&2; }
done
exit 0
