#!/usr/bin/env bash
# Whole-process speed of --json and --calls against the commands they stand beside, one run each
# on the same generated logs:
#   read FILE --json         against  read FILE              (text, no colour)
#   search -y --calls        against  search -y --session --stats
#
#   bench/json_calls.sh [BUILD_DIR]      (default build/release)
#
# Environment: BENCH_FILE (a log file) and BENCH_ROTATED (a log directory) to use existing data;
# otherwise both are generated under BENCH_DIR (default /tmp/tessly-bench-json), BENCH_SIZE
# (default 1G) each.
set -euo pipefail

build=${1:-build/release}
tessly="$build/tessly"
loggen="$build/loggen"
data=${BENCH_DIR:-/tmp/tessly-bench-json}
size=${BENCH_SIZE:-1G}
file=${BENCH_FILE:-$data/single.log}
rotated=${BENCH_ROTATED:-$data/rotated}

mkdir -p "$data"
[[ -f "$file" ]] || "$loggen" --out "$file" --size "$size" --seed 3 --cps 2 >/dev/null
[[ -d "$rotated" ]] || "$loggen" --dir "$rotated" --files 20 --size "$size" --seed 4 --cps 2 >/dev/null

seconds() { # command...: wall-clock seconds of one run, output discarded
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
ratio() { echo "scale=3; $1 / $2" | bc -l; }

bytes=$(stat -c %s "$file")
text=$(seconds "$tessly" --color never read "$file")
json=$(seconds "$tessly" read "$file" --json)
printf 'read FILE (%s MB)       text %.2fs  --json %.2fs  throughput json/text %s (want >= 0.8)\n' \
    "$((bytes / 1000000))" "$text" "$json" "$(ratio "$text" "$json")"

stats=$(seconds "$tessly" --dir "$rotated" search -y --session --stats)
calls=$(seconds "$tessly" --dir "$rotated" search -y --calls)
printf 'search -y over %s        --session --stats %.2fs  --calls %.2fs  time calls/stats %s (want <= 1.2)\n' \
    "$rotated" "$stats" "$calls" "$(ratio "$calls" "$stats")"
