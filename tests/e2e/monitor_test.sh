#!/usr/bin/env bash
# monitor --dump on generated logs, checked against the generator's manifest, and the ways the
# monitor refuses to start.
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
manifest="$work/manifest"
"$LOGGEN" --dir "$logs" --files 3 --size 3M --seed 7 --manifest "$manifest" >/dev/null

dump=$("$TESSLY" --dir "$logs" monitor --dump 2>"$work/err")
expect_eq "dump exits 0" 0 $?
expect_eq "dump is quiet" "" "$(cat "$work/err")"
printf '%s\n' "$dump" >"$work/dump"
[[ $(wc -l <"$work/dump") -gt 20 ]] || fail "dump has rows"
bad=$(awk -F'\t' 'NF != 9' "$work/dump")
expect_eq "nine tab-separated cells per row" "" "$bad"

# The history is the newest rotated file: calls that started in it or in the active log.
history_start=$(awk -F'\t' '$1 == "file" { t[$2] = $6; n = $2 } END { print t[n - 1] }' "$manifest")
# Every call still running at the end of the log has an active row for its A-leg, with the
# caller, callee, context and direction the generator wrote. The dialplan sends calls to a DID
# and to the IVR on to an extension, and the row shows where the call is now.
report=$(awk -F'\t' -v from="$history_start" '
    NR == FNR {
        if ($1 == "call") { kind[$2] = $3; caller[$2] = $4; callee[$2] = $5; ctx[$2] = $6
                            start[$2] = $7; end[$2] = $8 }
        if ($1 == "leg") { id = substr($3, 1, 8); call[id] = $2; role[id] = $4
                           if ($4 == "a") aleg[$2] = id }
        next
    }
    { row[$1] = FNR; line[$1] = $0; dir[$1] = $3; who[$1] = $4; to[$1] = $5; state[$1] = $6
      where[$1] = $9 }
    END {
        for (c in aleg) {
            if (start[c] < from) continue
            id = aleg[c]
            if (end[c] == "-") {
                running++
                if (!(id in row)) { print "no row for running call " c " (" id ")"; continue }
                if (state[id] ~ /^(HANGUP|REPORT|DESTROY)$/) print "running call " c " shows " state[id]
                if (who[id] != caller[c]) print "call " c " caller " who[id] " != " caller[c]
                if (where[id] != ctx[c]) print "call " c " context " where[id] " != " ctx[c]
                if (kind[c] != "inbound" && kind[c] != "ivr" && to[id] != callee[c])
                    print "call " c " callee " to[id] " != " callee[c]
                if (row[id] > last_running) last_running = row[id]
            } else if (id in row && (first_done == 0 || row[id] < first_done)) {
                first_done = row[id]
            }
        }
        for (id in dir) {
            if (dir[id] == "IN" && role[id] != "a") print id " is IN but is a " role[id] " leg"
            if (dir[id] == "OUT" && role[id] != "b") print id " is OUT but is a " role[id] " leg"
        }
        if (first_done && first_done < last_running) print "an ended call is listed above a running one"
        if (running < 5) print "only " running " running calls to check"
    }' "$manifest" "$work/dump")
expect_eq "dump agrees with the manifest" "" "$report"

# --context: include keeps listed contexts (and calls whose context is not known yet).
out=$("$TESSLY" --dir "$logs" monitor --dump --context public)
expect_eq "include public" "" "$(awk -F'\t' '$9 != "public" && $9 != "-"' <<<"$out")"
[[ -n "$(awk -F'\t' '$9 == "public"' <<<"$out")" ]] || fail "include public keeps public calls"
out=$("$TESSLY" --dir "$logs" monitor --dump --context ' -public , ')
expect_eq "exclude public" "" "$(awk -F'\t' '$9 == "public"' <<<"$out")"
expect_eq "no filter" "$dump" "$("$TESSLY" --dir "$logs" monitor --dump --context ' , ')"
# The active log named as FILE.
expect_eq "FILE argument" "$dump" "$("$TESSLY" --dir "$logs" monitor --dump "$logs/freeswitch.log")"

# A reader that goes away after one line: one line delivered, success, nothing said.
"$TESSLY" --dir "$logs" monitor --dump 2>"$work/err" | head -n 1 >"$work/first"
expect_eq "broken pipe status" 0 "${PIPESTATUS[0]}"
expect_eq "broken pipe is quiet" "" "$(cat "$work/err")"
expect_eq "one line delivered" 1 "$(wc -l <"$work/first")"

# --- refusals, in the order they are checked: configuration, active log, terminal
printf 'tools:\n  - command: echo {{uuid}}\n' >"$work/bad.yaml"
TESSLY_CONFIG="$work/bad.yaml" "$TESSLY" --dir "$work/none" monitor </dev/null >/dev/null 2>"$work/err"
expect_eq "broken configuration exits 1" 1 $?
expect_eq "broken configuration message" "tessly: $work/bad.yaml: missing field: name" "$(cat "$work/err")"
TESSLY_CONFIG="$work/bad.yaml" "$TESSLY" --dir "$logs" monitor --dump >/dev/null 2>"$work/err"
expect_eq "--dump never reads the configuration" 0 $?
"$TESSLY" --dir "$logs" monitor --config "$work/missing.yaml" </dev/null >/dev/null 2>"$work/err"
expect_eq "missing configuration exits 1" 1 $?
expect_contains "missing configuration message" "$(cat "$work/err")" "tessly: $work/missing.yaml: No such file or directory"
"$TESSLY" --dir "$logs" monitor --config "$work/"$'\e]0;x\a'".yaml" </dev/null >/dev/null 2>"$work/err"
expect_contains "a configuration name's control characters are made visible" "$(cat "$work/err")" \
    "tessly: $work/^[]0;x^G.yaml: No such file or directory"
HOME="$work" XDG_CONFIG_HOME= "$TESSLY" --dir "$work/none" monitor </dev/null >/dev/null 2>"$work/err"
expect_eq "missing active log exits 1" 1 $?
expect_eq "missing active log message" "tessly: $work/none/freeswitch.log: not found" "$(cat "$work/err")"
HOME="$work" "$TESSLY" --dir "$logs" monitor </dev/null >"$work/out" 2>"$work/err"
expect_eq "no terminal exits 1" 1 $?
expect_eq "no terminal message" "tessly: monitor needs a terminal (use --dump for a one-shot table)" "$(cat "$work/err")"
expect_eq "no escape codes into a pipe" "" "$(cat "$work/out")"

# --help tells how the include filter treats calls whose context is not known yet.
help=$("$TESSLY" monitor --help)
expect_contains "help on the include choice" "$help" "still unknown"

finish
