#!/usr/bin/env bash
# Whole-process speed comparisons: tessly's commands against grep, ripgrep, wc and xz, all run on
# the same generated FreeSWITCH logs in the same run.
#
#   bench/compare.sh [BUILD_DIR]        (default build/release; needs BUILD_DIR/loggen)
#
# Environment: BENCH_DIR (default /tmp/tessly-bench) holds the data, generated once and reused
# while its parameters stay the same; BENCH_SIZE (default 1G) and BENCH_FILES (default 20) shape
# it; BENCH_RUNS (default 5) timed runs per command. Timing uses hyperfine when it is installed,
# otherwise a loop of /usr/bin/time.
#
# Each case belongs to a group that reads the same data. Anchors are the standard tools; a tessly
# entry is timed only when the built tessly accepts its command (so the script also runs against
# older builds), and each is reported as a ratio against every anchor of its group.
set -euo pipefail

build=${1:-build/release}
tessly="$build/tessly"
loggen="$build/loggen"
data=${BENCH_DIR:-/tmp/tessly-bench}
size=${BENCH_SIZE:-1G}
files=${BENCH_FILES:-20}
runs=${BENCH_RUNS:-5}
word=${BENCH_WORD:-EXECUTE}
groups=${BENCH_GROUPS:-}

[[ -x "$loggen" ]] || { echo "compare: $loggen not found; build first" >&2; exit 1; }
for tool in rg grep xz wc; do
    command -v "$tool" >/dev/null || { echo "compare: $tool is not installed" >&2; exit 1; }
done

# ---- data: a single file and a rotated directory, each generated once and only when a wanted
# group reads it
wanted() { [[ -z "$groups" || " $groups " == *" $1 "* ]]; }
wanted_any() { local g; for g in "$@"; do wanted "$g" && return 0; done; return 1; }
mkdir -p "$data"
stamp="loggen=$(cksum <"$loggen" | cut -d' ' -f1)"
generate() { # name params command...: runs the command unless NAME was made with these params
    local name=$1 params=$2
    shift 2
    [[ "$(cat "$data/$name.params" 2>/dev/null)" == "$params" ]] && return 0
    echo "compare: generating $name ($params) in $data (once)" >&2
    rm -f "$data/$name.params"
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v n="$name" 'BEGIN { printf "compare: loggen wrote %s in %.1f s\n", n, b - a }' >&2
    echo "$params" >"$data/$name.params"
}
if wanted_any file-needle file-lines file-scan file-word file-seek; then
    generate single "size=$size $stamp" \
        "$loggen" --out "$data/single.log" --size "$size" --seed 1 --manifest "$data/single.manifest"
fi
if wanted_any dir-needle dir-lines dir-errors list; then
    generate rotated "size=$size files=$files $stamp" \
        "$loggen" --dir "$data/rotated" --files "$files" --size "$size" --seed 2 \
        --manifest "$data/rotated.manifest"
fi
single="$data/single.log"
rotated="$data/rotated"
bytes_of() { [[ -f "$1" ]] && awk -F'\t' '$1 == "file" { n += $4 } END { print n }' "$1" || echo 0; }
needle_of() { [[ -f "$1" ]] && awk -F'\t' '$1 == "needle" { print $2 }' "$1" || true; }
single_bytes=$(bytes_of "$data/single.manifest")
rotated_bytes=$(bytes_of "$data/rotated.manifest")
# A UUID that occurs in exactly one file of the directory: the selective search.
needle=$(needle_of "$data/rotated.manifest")
single_needle=$(needle_of "$data/single.manifest")

# ---- the cases: group, name, bytes read, kind and command, tab-separated
cases=()
anchor() { wanted "$1" && cases+=("$1"$'\t'"$2"$'\t'"$3"$'\t'anchor$'\t'"$4") || true; }
candidate() { # group name bytes command: kept only when tessly exists and accepts it
    [[ -x "$tessly" ]] && wanted "$1" || return 0
    local status=0
    timeout 600 bash -c "$4" >/dev/null 2>&1 || status=$?
    ((status == 0)) && cases+=("$1"$'\t'"$2"$'\t'"$3"$'\t'tessly$'\t'"$4") || true
}

anchor dir-needle "rg -z -i -F" "$rotated_bytes" "rg -z -i -F $needle $rotated"
anchor dir-needle "rg -z -i -F -c" "$rotated_bytes" "rg -z -i -F -c $needle $rotated"
anchor dir-errors "rg -z -c -F [ERR]" "$rotated_bytes" "rg -z -c -F '[ERR]' $rotated"
anchor dir-lines "xz -dc | wc -l" "$rotated_bytes" \
    "{ xz -dc $rotated/*.xz; cat \$(ls $rotated/freeswitch.log* | grep -v '\\.xz\$'); } | wc -l"
anchor file-needle "grep -F -i" "$single_bytes" "grep -F -i $single_needle $single"
anchor file-needle "rg -i -F" "$single_bytes" "rg -i -F $single_needle $single"
anchor file-lines "wc -l" "$single_bytes" "wc -l $single"
anchor list "ls -l" 0 "ls -l $rotated"
# One call's UUID, and a whole-file summary, against counting the UUID's lines.
anchor file-scan "grep -c -F -i" "$single_bytes" "grep -c -F -i $single_needle $single"
# A word in about a tenth of the entries, printed into a pipe.
anchor file-word "grep -F -i | wc -l" "$single_bytes" "grep -F -i $word $single | wc -l"

# The single log as the active log of a directory (a hard link: the listing skips symbolic
# links), and a bound about a minute before its end: a date-bounded search of a large active
# log reads only its last part.
seek_dir="$data/single-dir"
seek_from=""
if wanted file-seek && [[ -f "$single" ]]; then
    mkdir -p "$seek_dir"
    ln -f "$single" "$seek_dir/freeswitch.log"
    last=$(tail -c 65536 "$single" | grep -aoE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}' | tail -n 1)
    [[ -n "$last" ]] && seek_from=$(date -d "$last 1 minute ago" '+%Y-%m-%d %H:%M:%S')
fi
anchor file-seek "wc -l" "$single_bytes" "wc -l $single"

# tessly's commands, as they become available.
candidate list "tessly list" 0 "$tessly --dir $rotated list"
candidate dir-needle "tessly search -u" "$rotated_bytes" "$tessly --dir $rotated search -y -u $needle"
candidate dir-needle "tessly search PATTERN" "$rotated_bytes" "$tessly --dir $rotated search -y $needle"
candidate file-needle "tessly read --fgrep" "$single_bytes" "$tessly read $single --fgrep $single_needle"
candidate file-lines "tessly read --stats" "$single_bytes" "$tessly read $single --stats"
candidate file-lines "tessly read -l err" "$single_bytes" "$tessly --color never read $single -l err"
candidate dir-needle "tessly search -u --related" "$rotated_bytes" \
    "$tessly --color never --dir $rotated search -y -u $needle --related"
candidate dir-errors "tessly search -l err" "$rotated_bytes" \
    "$tessly --color never --dir $rotated search -y -l err"
[[ -n "$seek_from" ]] && candidate file-seek "tessly search --from -l err" "$single_bytes" \
    "$tessly --color never --dir $seek_dir search -y --from '$seek_from' -l err"
candidate file-lines "tessly monitor --dump" "$single_bytes" "$tessly --dir $data monitor --dump $single"
candidate file-scan "tessly read -u" "$single_bytes" \
    "$tessly --color never read $single -u $single_needle 2>/dev/null"
candidate file-scan "tessly read --stats" "$single_bytes" "$tessly read $single --stats 2>/dev/null"
candidate file-word "tessly read --fgrep | wc -l" "$single_bytes" \
    "$tessly --color never read $single --fgrep $word 2>/dev/null | wc -l"

# ---- timing: median seconds per case, and peak memory
medians=()
rss=()
peak_rss() { # command -> maximum resident set in MB of its largest process
    local out
    out=$(mktemp)
    /usr/bin/time -f %M -o "$out" bash -c "$1" >/dev/null 2>&1 || true
    awk 'END { printf "%.1f", $1 / 1024 }' "$out"
    rm -f "$out"
}
time_case() { # command -> median seconds on stdout
    local cmd=$1
    if command -v hyperfine >/dev/null; then
        local csv
        csv=$(mktemp)
        # Output goes through a pipe: GNU grep stops at the first match when it writes to /dev/null.
        hyperfine --style none --warmup 1 --runs "$runs" --ignore-failure --output=pipe \
            --export-csv "$csv" -n case "$cmd" >/dev/null 2>&1
        awk -F, 'NR == 2 { print $4 }' "$csv"
        rm -f "$csv"
    else
        local times=() t i
        bash -c "$cmd" 2>/dev/null | cat >/dev/null || true  # warm-up
        for ((i = 0; i < runs; i++)); do
            t=$({ /usr/bin/time -f %e bash -c "$cmd 2>/dev/null | cat >/dev/null"; } 2>&1 | tail -1)
            times+=("$t")
        done
        printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
    fi
}

echo "tessly whole-process comparison, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
     "$runs runs each ($(command -v hyperfine >/dev/null && echo hyperfine || echo /usr/bin/time))"
echo "data: $single ($((single_bytes / 1048576)) MiB), $rotated ($((rotated_bytes / 1048576)) MiB" \
     "in $files files, older half xz); needle $needle"
printf '\n%-12s %-28s %-7s %10s %10s %10s\n' group command kind median MB/s "max RSS"
for i in "${!cases[@]}"; do
    IFS=$'\t' read -r group name bytes kind cmd <<<"${cases[$i]}"
    medians[$i]=$(time_case "$cmd")
    rss[$i]=$(peak_rss "$cmd")
    rate=$(awk -v b="$bytes" -v t="${medians[$i]}" 'BEGIN { if (b > 0 && t > 0) printf "%.0f", b / 1e6 / t; else print "-" }')
    printf '%-12s %-28s %-7s %9.4fs %10s %8s MB\n' "$group" "$name" "$kind" "${medians[$i]}" "$rate" "${rss[$i]}"
done

printf '\nratios: time tessly/anchor (below 1 is faster than the anchor), and speed anchor/tessly\n'
found=0
for i in "${!cases[@]}"; do
    IFS=$'\t' read -r group name _ kind _ <<<"${cases[$i]}"
    [[ $kind == tessly ]] || continue
    for j in "${!cases[@]}"; do
        IFS=$'\t' read -r group2 name2 _ kind2 _ <<<"${cases[$j]}"
        [[ $kind2 == anchor && $group2 == "$group" ]] || continue
        ratio=$(awk -v a="${medians[$i]}" -v b="${medians[$j]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
        speed=$(awk -v a="${medians[$i]}" -v b="${medians[$j]}" 'BEGIN { if (a > 0) printf "%.3fx", b / a; else print "-" }')
        printf '%-12s %-28s / %-22s %6s %8s\n' "$group" "$name" "$name2" "$ratio" "$speed"
        found=1
    done
done
((found)) || echo "(no tessly command available yet)"
