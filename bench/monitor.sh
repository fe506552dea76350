#!/usr/bin/env bash
# The monitor's speed, measured as an operator meets it:
#
#   1. `monitor --dump` over a large generated log against `read --stats` on the same file, in
#      the same run (throughput ratio: dump speed / read speed);
#   2. the live screen while the generator appends calls at a steady rate: the screen thread's
#      share of a core beside the reader thread, and how long after a call's "New Channel"
#      line is written it is on screen (the median over the calls sampled).
#
#   bench/monitor.sh [BUILD_DIR]        (default build/release; needs tmux)
#
# Environment: BENCH_DIR (default /tmp/tessly-bench) holds the data, shared with compare.sh;
# BENCH_SIZE (default 1G) the size of the dump's log; BENCH_RUNS (default 5) timed runs;
# LIVE_CPS (default 200) calls per second; LIVE_SECONDS (default 30) how long the live part
# runs; LIVE_CALLS (default 50) how many calls the latency median takes.
#
# The latency is read from the terminal itself: tmux runs the monitor in a tall pane and the
# script captures the pane every few milliseconds, noting when each A-leg first shows. The
# generator writes each line when the simulated clock reaches its timestamp (and flushes), so
# a line's timestamp is the moment it was written; both sides are local wall-clock times.
set -euo pipefail

build=${1:-build/release}
tessly="$build/tessly"
loggen="$build/loggen"
data=${BENCH_DIR:-/tmp/tessly-bench}
size=${BENCH_SIZE:-1G}
runs=${BENCH_RUNS:-5}
cps=${LIVE_CPS:-200}
seconds=${LIVE_SECONDS:-30}
sample=${LIVE_CALLS:-50}

for tool in "$tessly" "$loggen"; do
    [[ -x "$tool" ]] || { echo "monitor bench: $tool not found; build first" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "monitor bench: tmux is not installed" >&2; exit 1; }
mkdir -p "$data"

# ---- 1. --dump against read --stats
log="$data/monitor-single.log"
stamp="size=$size loggen=$(cksum <"$loggen" | cut -d' ' -f1)"
if [[ "$(cat "$log.params" 2>/dev/null)" != "$stamp" ]]; then
    echo "monitor bench: generating $log ($size, once)" >&2
    "$loggen" --out "$log" --size "$size" --seed 1 >/dev/null
    echo "$stamp" >"$log.params"
fi
bytes=$(stat -c %s "$log")
# The log's own directory holds no rotated files, so the dump reads the one file.
empty_dir="$data/monitor-no-history"
mkdir -p "$empty_dir"

time_case() { # command -> "wall user" medians in seconds
    local times=() t i
    bash -c "$1" >/dev/null 2>&1 || true  # warm-up
    for ((i = 0; i < runs; i++)); do
        t=$({ /usr/bin/time -f '%e %U' bash -c "$1 >/dev/null 2>&1"; } 2>&1 | tail -n 1)
        times+=("$t")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ w[NR] = $1; u[NR] = $2 } END { m = int((NR + 1) / 2); print w[m], u[m] }'
}
echo "tessly monitor benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs each"
echo "data: $log ($((bytes / 1048576)) MiB)"
read -r read_wall read_user <<<"$(time_case "$tessly read $log --stats")"
read -r dump_wall dump_user <<<"$(time_case "$tessly --dir $empty_dir monitor --dump $log")"
printf '\n%-28s %9s %9s %9s\n' command "wall (s)" "user (s)" "MB/s"
for row in "read --stats $read_wall $read_user" "monitor --dump $dump_wall $dump_user"; do
    set -- $row
    name="$1 $2"
    printf '%-28s %9s %9s %9.0f\n' "$name" "$3" "$4" "$(awk -v b="$bytes" -v t="$3" 'BEGIN { print b / 1e6 / t }')"
done
awk -v r="$read_wall" -v d="$dump_wall" -v ru="$read_user" -v du="$dump_user" 'BEGIN {
    printf "throughput ratio dump/read: %.2fx by wall time, %.2fx by user time (floor 0.60x)\n", r / d, ru / du }'

# ---- 2. live: the screen thread's CPU and the time to screen
live="$data/monitor-live"
rm -rf "$live" && mkdir -p "$live"
: >"$live/freeswitch.log"
sock="tessly-bench-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; [[ -n "${gen:-}" ]] && kill "$gen" 2>/dev/null || true' EXIT
rows=250
tm new-session -d -s bench -x 160 -y "$rows" -e LC_ALL=C.UTF-8 "exec $tessly --dir $live monitor"
pid=$(tm list-panes -t bench -F '#{pane_pid}')
sleep 1
reader=""
for task in /proc/"$pid"/task/*; do
    [[ "$(cat "$task/comm")" == tessly-reader ]] && reader=${task##*/}
done
[[ -n "$reader" ]] || { echo "monitor bench: no reader thread in process $pid" >&2; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/task/$1/stat"; }
hz=$(getconf CLK_TCK)

"$loggen" --dir "$live" --follow --cps "$cps" --duration "$seconds" --seed 3 >/dev/null &
gen=$!
start=$(date +%s.%N)
screen0=$(ticks "$pid")
reader0=$(ticks "$reader")
seen="$live/seen"
# Each capture: the time of day it was taken, then the A-legs on screen.
# The time is taken after the capture, so a call counts as seen a little late, never early.
while kill -0 "$gen" 2>/dev/null; do
    pane=$(tm capture-pane -p -t bench)
    now=$(date +%H:%M:%S.%N)
    awk -v now="$now" 'NR > 3 && length($0) > 12 { print substr($0, 4, 8), now }' <<<"$pane"
    sleep 0.01
done >"$seen"
end=$(date +%s.%N)
screen1=$(ticks "$pid")
reader1=$(ticks "$reader")
gen=""

awk -v s0="$screen0" -v s1="$screen1" -v r0="$reader0" -v r1="$reader1" -v hz="$hz" \
    -v a="$start" -v b="$end" -v cps="$cps" 'BEGIN {
    wall = b - a
    printf "\nlive, %d calls/s for %.0f s:\n", cps, wall
    printf "  screen thread %5.1f%% of a core (ceiling 10%%), reader thread %5.1f%%\n",
        100 * (s1 - s0) / hz / wall, 100 * (r1 - r0) / hz / wall }'

# The latency of the calls of the middle of the run, from the line's timestamp to the first
# capture that shows its A-leg.
awk -v want="$sample" '
    function secs(t, parts) { split(t, parts, ":"); return parts[1] * 3600 + parts[2] * 60 + parts[3] }
    NR == FNR { if (!($1 in first)) first[$1] = secs($2); next }
    / New Channel / && $1 ~ /^[0-9a-f-]+$/ {
        calls[++n] = substr($1, 1, 8); written[n] = secs($3)
    }
    END {
        from = int(n / 3)
        for (i = from; i <= n && got < want; i++) {
            if (!(calls[i] in first)) { missed++; continue }
            d[++got] = (first[calls[i]] - written[i]) * 1000
        }
        for (i = 1; i <= got; i++) for (j = i + 1; j <= got; j++) if (d[j] < d[i]) { t = d[i]; d[i] = d[j]; d[j] = t }
        if (got == 0) { print "  no call was seen on screen"; exit 1 }
        printf "  time to screen over %d calls: median %.0f ms (ceiling 300), min %.0f, max %.0f", got, d[int((got + 1) / 2)], d[1], d[got]
        printf "%s\n", missed ? sprintf(" (%d calls scrolled past between captures)", missed) : ""
    }' "$seen" "$live/freeswitch.log"
