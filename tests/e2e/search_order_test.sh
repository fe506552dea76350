#!/usr/bin/env bash
# search reads the files of a directory oldest first: stamped files by stamp, then files without
# a stamp (logrotate's freeswitch.log.1, .2.gz) by modification time, the active log last. So its
# output, date markers and session folding run forward in time; list and --file keep their order.
source "$(dirname "$0")/lib.sh"

markers() { grep -E '^── ' | grep -vE '^── [0-9]{4}-'; } # file markers, not date markers
# "date time" of every printed entry, in output order (date markers carry the date).
moments() { awk '/^── [0-9][0-9][0-9][0-9]-/ { d = $2; next } /^[0-9][0-9]:[0-9][0-9]:/ { print d " " $1 }'; }
expect_forward() { # name output: entries in time order
    local m
    m=$(moments <<<"$2")
    [[ -n "$m" ]] || fail "$1: entries printed"
    [[ "$m" == "$(sort <<<"$m")" ]] || fail "$1: entries in time order"
}

# --- mod_logfile's rotation: stamped files, then the active log
logs="$work/stamped"
"$LOGGEN" --dir "$logs" --files 4 --size 400K --seed 21 --manifest "$work/manifest" >/dev/null
out=$("$TESSLY" --color never --dir "$logs" search -y 2>/dev/null)
expect_eq "stamped: files oldest first, the active log last" \
    "$(ls "$logs" | grep -v '^freeswitch.log$' | sort | sed "s|^|── $logs/|"; echo "── $logs/freeswitch.log")" \
    "$(markers <<<"$out")"
expect_forward "stamped" "$out"
expect_eq "list keeps the active log first" "(current)" "$("$TESSLY" --dir "$logs" list | head -n 1 | cut -d' ' -f1)"

# A call that crosses a rotation is folded in order: its entries run forward in time.
newest=$(ls "$logs" | grep -v '^freeswitch.log$' | sort | tail -n 1)
for uuid in $(grep -aoE '^[0-9a-f-]{36} ' "$logs/freeswitch.log" | sort -u); do
    grep -aq "^$uuid " "$logs/$newest" && break
done
out=$("$TESSLY" --color never --dir "$logs" search -y -u "$uuid" --session 2>/dev/null)
expect_eq "a call across the rotation: both files" "── $logs/$newest"$'\n'"── $logs/freeswitch.log" "$(markers <<<"$out")"
expect_forward "a call across the rotation" "$out"

# --- logrotate: freeswitch.log.N[.gz] by modification time, oldest first, then the active log
logs="$work/logrotate" && mkdir -p "$logs"
"$LOGGEN" --out "$work/day.log" --size 200K --seed 22 --no-truncate >/dev/null
# Split at primary lines into four parts, the oldest part written to the highest number.
starts=$(grep -anE '^([0-9a-f-]{36} )?[0-9]{4}-[0-9]{2}-[0-9]{2} ' "$work/day.log" | cut -d: -f1)
total=$(wc -l <"$work/day.log")
cut_at() { awk -v want="$1" '$1 >= want { print; exit }' <<<"$starts"; }
a=$(cut_at $((total / 4))) b=$(cut_at $((total / 2))) c=$(cut_at $((total * 3 / 4)))
sed -n "1,$((a - 1))p" "$work/day.log" | gzip -c >"$logs/freeswitch.log.3.gz"
sed -n "$a,$((b - 1))p" "$work/day.log" | gzip -c >"$logs/freeswitch.log.2.gz"
sed -n "$b,$((c - 1))p" "$work/day.log" >"$logs/freeswitch.log.1"
sed -n "$c,\$p" "$work/day.log" >"$logs/freeswitch.log"
touch -d '2024-03-05 02:00' "$logs/freeswitch.log.3.gz"
touch -d '2024-03-05 03:00' "$logs/freeswitch.log.2.gz"
touch -d '2024-03-05 04:00' "$logs/freeswitch.log.1"
out=$("$TESSLY" --color never --dir "$logs" search -y 2>/dev/null)
expect_eq "logrotate: numbered files oldest first, the active log last" \
    "$(printf -- "── $logs/%s\n" freeswitch.log.3.gz freeswitch.log.2.gz freeswitch.log.1 freeswitch.log)" \
    "$(markers <<<"$out")"
# The same entries as the unsplit log, in the same order.
expect_eq "logrotate: the entries of the whole day, in order" \
    "$("$TESSLY" --color never read "$work/day.log" 2>/dev/null | grep -v '^── ')" \
    "$(grep -v '^── ' <<<"$out")"

# --- --file keeps the command line's order
out=$("$TESSLY" --color never search --file "$logs/freeswitch.log" --file "$logs/freeswitch.log.3.gz" 2>/dev/null)
expect_eq "--file keeps its order" "── $logs/freeswitch.log"$'\n'"── $logs/freeswitch.log.3.gz" "$(markers <<<"$out")"

finish
