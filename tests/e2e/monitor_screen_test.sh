#!/usr/bin/env bash
# The live monitor in a real terminal: tmux runs it, keys go in with send-keys and the screen
# is read back with capture-pane.
source "$(dirname "$0")/lib.sh"

command -v tmux >/dev/null || { fail "tmux is not installed (scripts/setup installs it)"; finish; }
export LC_ALL=C.UTF-8

logs="$work/logs"
"$LOGGEN" --dir "$logs" --files 2 --size 1500K --seed 5 --no-truncate >/dev/null
active="$logs/freeswitch.log"
cat >"$work/config.yaml" <<YAML
tools:
  - name: record
    command: echo {{uuid}} > $work/tool.out
YAML

sock="tessly-e2e-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null' EXIT
pane="monitor:0.0"

# Starts the monitor in a fresh session COLS x ROWS on the log directory DIR (default $logs);
# its exit status lands in $work/status.
start() { # cols rows [dir]
    rm -f "$work/status"
    tm kill-session -t monitor 2>/dev/null
    tm new-session -d -s monitor -x "$1" -y "$2" -e LC_ALL=C.UTF-8 \
        -e TESSLY_CONFIG="$work/config.yaml" \
        "$TESSLY --dir '${3:-$logs}' monitor; echo \$? >'$work/status'; sleep 600"
    wait_for "active call" || fail "monitor started"
}
screen() { tm capture-pane -p -t "$pane"; }
# The screen with its colours and attributes, as SGR sequences.
screen_sgr() { tm capture-pane -p -e -t "$pane"; }
keys() { tm send-keys -t "$pane" "$@"; sleep 0.3; }
wait_for() { # text [seconds]
    local deadline=$((SECONDS + ${2:-20}))
    while ((SECONDS < deadline)); do
        [[ "$(screen)" == *"$1"* ]] && return 0
        sleep 0.1
    done
    return 1
}
wait_status() {
    local deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
        [[ -s "$work/status" ]] && { cat "$work/status"; return; }
        sleep 0.1
    done
    echo "(still running)"
}
# The A-leg of the row drawn reversed.
selected() {
    local line
    line=$(screen_sgr | grep -m1 $'\e\\[7m' | sed -e 's/\x1b\[[0-9;]*m//g' -e 's/^│//')
    echo "${line:0:8}"
}
# The A-leg of row INDEX (0 the top) as --dump orders the same log.
dump_row() { sed -n "$(($1 + 1))p" "$work/dump" | cut -f1; }
expect_selected() { # name index: waits for the screen to catch up with the keys
    local want got deadline=$((SECONDS + 10))
    want=$(dump_row "$2")
    while got=$(selected) && [[ "$got" != "$want" ]] && ((SECONDS < deadline)); do sleep 0.1; done
    expect_eq "$1" "$want" "$got"
}
stamp() { date '+%Y-%m-%d %H:%M:%S.000000'; }

start 120 40
out=$(screen)
expect_contains "heading" "$out" " tessly monitor - "
expect_contains "header row" "$out" "│A-Leg    B-Leg    Dir Caller"
expect_contains "keys hint" "$out" "[q]uit [Enter] actions"
expect_contains "bordered table" "$out" "┌──────"

# --- rows appearing: the generator appends calls while the monitor runs
before=$(wc -l <"$active")
"$LOGGEN" --dir "$logs" --follow --cps 4 --duration 3 --seed 9 >/dev/null
newest=$(tail -n +"$((before + 1))" "$active" | grep 'New Channel' | tail -n 1 | cut -c1-8)
[[ -n "$newest" ]] || fail "the generator appended calls"
wait_for "│$newest" || fail "a new call appears on screen"

# --- a row ending: a hangup written to a quiet log shows at once
count() { screen | head -n 1 | sed -E 's/^ tessly monitor - ([0-9]+) active.*/\1/'; }
sleep 1
calls=$(count)
victim=$(screen | sed -n '4p' | sed 's/^│//' | cut -c1-8)
uuid=$(grep -m1 -oE "^$victim[0-9a-f-]{28} " "$active" | tr -d ' ')
printf '%s %s [NOTICE] switch_channel.c:1 Hangup sofia/internal/1000@10.0.0.1 [CS_EXECUTE] [NORMAL_CLEARING]\n' \
    "$uuid" "$(stamp)" >>"$active"
wait_for " tessly monitor - $((calls - 1)) active call" || fail "the hangup is counted"
[[ "$(screen | sed -n '4p')" != *"$victim"* ]] || fail "the ended row leaves the top"

# The log is quiet now: the live table and --dump list the same rows in the same order.
"$TESSLY" --dir "$logs" monitor --dump >"$work/dump" 2>/dev/null
rows=$(wc -l <"$work/dump")
# All rows on one tall screen: ended rows in dark grey below the active ones, as many active
# ones as the heading says.
grey=$'\e\\[(90|1;30|30)m'
tm resize-window -t monitor -x 160 -y $((rows + 10))
sleep 0.5
table=$(screen_sgr | sed -n "4,$((rows + 3))p")
expect_eq "active rows drawn in the default colour" "$((calls - 1))" "$(grep -cvE "$grey" <<<"$table")"
ended=$(grep -nE "$grey" <<<"$table" | cut -d: -f1 | head -n 1)
[[ -n "$ended" && "$ended" -gt "$((calls - 1))" ]] || fail "ended rows come after the active ones"
grep "$victim" <<<"$table" | grep -qE "$grey" || fail "the hung-up row is dark grey"
tm resize-window -t monitor -x 120 -y 40
sleep 0.5

# --- moving: 40 lines leave 36 rows in view and a page of 35
keys Home
expect_selected "Home selects the first row" 0
keys k
expect_selected "Up on the first row stays" 0
keys j j
expect_selected "j j" 2
keys Up
expect_selected "Up" 1
keys NPage
expect_selected "Page Down" 36
keys PPage
expect_selected "Page Up" 1
keys End
expect_selected "End selects the last row" $((rows - 1))
expect_contains "End scrolls the last row into view" "$(screen | sed -n '39p')" "$(dump_row $((rows - 1)))"
keys Down
expect_selected "Down on the last row stays" $((rows - 1))

# --- Enter: a row without a B-leg opens the actions, one with a B-leg asks for the leg
plain=$(awk -F'\t' '$2 == "-" { print NR - 1; exit }' "$work/dump")
bridged=$(awk -F'\t' '$2 != "-" { print NR - 1; exit }' "$work/dump")
go_to() { # index
    keys Home
    for ((i = 0; i < $1; i++)); do tm send-keys -t "$pane" j; done
    expect_selected "row $1 selected" "$1"
}
go_to "$plain"
keys Enter
wait_for "┌ Actions" || fail "Enter opens the actions"
out=$(screen)
expect_contains "actions popup" "$out" "┌ Actions ──"
expect_contains "search action" "$out" "search  (tessly search --uuid $(dump_row "$plain")...)"
expect_contains "tail action" "$out" "tail    (tessly tail --uuid $(dump_row "$plain")...)"
expect_contains "configured tool, cut to the popup" "$out" "│record  (echo {{uuid}} > "
keys Escape
[[ "$(screen)" != *"┌ Actions"* ]] || fail "Esc closes the actions popup"
go_to "$bridged"
keys Enter
wait_for "┌ Select Leg" || fail "Enter asks for the leg"
out=$(screen)
b_leg=$(sed -n "$((bridged + 1))p" "$work/dump" | cut -f2)
expect_contains "leg popup" "$out" "┌ Select Leg ──"
expect_contains "A-leg item" "$out" "A-leg: $(dump_row "$bridged")..."
expect_contains "B-leg item" "$out" "B-leg: $b_leg..."
keys j Enter
wait_for "search  (tessly search --uuid $b_leg...)" || fail "actions for the B-leg"
keys q
[[ "$(screen)" != *"┌ Actions"* ]] || fail "q closes a popup"
[[ -z "$(cat "$work/status" 2>/dev/null)" ]] || fail "q in a popup does not quit"
keys Enter Escape
[[ "$(screen)" != *"┌ Select Leg"* ]] || fail "Esc closes a popup"

# --- q: status 0, the alternate screen left
# Some generated callers have Latin-1 names: the warnings about them wait for the screen to close.
[[ "$(screen)" != *"[warning"* ]] || fail "no diagnostics over the table"
keys q
expect_eq "q exits 0" 0 "$(wait_status)"
expect_eq "alternate screen left" 0 "$(tm display -p -t "$pane" '#{alternate_on}')"
[[ "$(screen)" != *"A-Leg    B-Leg"* ]] || fail "the table is gone after q"
expect_contains "diagnostics shown after the screen" "$(screen)" "invalid UTF-8 byte at offset"

# Waits until a fresh monitor has replayed the whole log: on a screen tall enough for every
# row, each row is the dump's row at the same place. Rows in view on a normal screen are not
# enough: while the replay runs, a call that ends later is still active at the top, and on a
# slow machine the keys would select it.
view_legs() { screen | sed -n "4,$((3 + $1))p" | sed 's/^│//' | cut -c1-8; }
dump_legs() { cut -f1 "$work/dump" | cut -c1-8; }
loaded() {
    local n deadline=$((SECONDS + 60))
    n=$(wc -l <"$work/dump")
    tm resize-window -t monitor -x 160 -y $((n + 10))
    while [[ "$(view_legs "$n")" != "$(dump_legs)" ]] && ((SECONDS < deadline)); do sleep 0.2; done
    expect_eq "the monitor read the log" "$(dump_legs)" "$(view_legs "$n")"
    tm resize-window -t monitor -x 120 -y 40
    wait_for "│A-Leg    B-Leg" || fail "the monitor drew the table again"
}

# --- a configured tool runs with the chosen leg's UUID in place of {{uuid}}
start 120 40
loaded
go_to "$plain"
keys Enter Down Down Enter
expect_eq "the tool replaced the monitor" 0 "$(wait_status)"
chosen=$(grep -m1 -oE "^$(dump_row "$plain")[0-9a-f-]{28} " "$active" | tr -d ' ')
expect_eq "the tool got the full UUID" "$chosen" "$(cat "$work/tool.out" 2>/dev/null)"
rm -f "$work/tool.out"

# --- a B-leg that is not a UUID never reaches the shell
evil="eeeeeeee-5555-4555-8555-555555555555"
{
    printf '%s %s [NOTICE] switch_channel.c:1 New Channel sofia/internal/1066@10.0.0.9 [%s]\n' \
        "$evil" "$(stamp)" "$evil"
    printf '%s %s [DEBUG] switch_ivr_originate.c:1 Originate Resulted in Success: [sofia/gateway/x] Peer UUID: x;touch %s\n' \
        "$evil" "$(stamp)" "$work/pwned"
} >>"$active"
"$TESSLY" --dir "$logs" monitor --dump >"$work/dump" 2>/dev/null
expect_eq "the forged call is the newest" eeeeeeee "$(dump_row 0 | cut -c1-8)"
start 120 40
loaded
wait_for "│eeeeeeee x;touch " || fail "the forged B-leg is shown as text"
keys Home Enter j Enter Down Down Enter
expect_eq "refusal exits 1" 1 "$(wait_status)"
expect_contains "refusal message" "$(tm capture-pane -p -J -t "$pane")" "tessly: refusing to run record: x;touch $work/pwned is not a UUID"
expect_eq "terminal restored before the refusal" 0 "$(tm display -p -t "$pane" '#{alternate_on}')"
[[ ! -e "$work/pwned" && ! -e "$work/tool.out" ]] || fail "no command ran"

# --- a 20x6 terminal draws what fits; the actions popup is 16 columns wide
"$TESSLY" --dir "$logs" monitor --dump >"$work/dump" 2>/dev/null
plain=$(awk -F'\t' '$2 == "-" { print NR - 1; exit }' "$work/dump")
start 120 40
loaded
tm resize-window -t monitor -x 20 -y 6
sleep 0.5
out=$(screen)
expect_contains "small screen heading" "$(head -n 1 <<<"$out")" " tessly monitor - "
expect_eq "small screen is 6 lines" 6 "$(wc -l <<<"$out")"
keys Home
go_to "$plain"
keys Enter
wait_for "┌ Actions" || fail "actions on a small screen"
top=$(screen | grep -o '┌ Actions[^┐]*┐')
expect_eq "popup 16 columns wide" 16 "$(tr -d '\n' <<<"$top" | wc -m)"
keys Escape
tm resize-window -t monitor -x 120 -y 40
wait_for "│A-Leg    B-Leg" || fail "a resize is picked up"
keys q
expect_eq "small screen run exits 0" 0 "$(wait_status)"

# --- rotation under the monitor: the table stays, and calls in the new file show up, also
# ending calls that began before the switch
rot="$work/rotated"
mkdir -p "$rot"
"$LOGGEN" --dir "$rot" --files 1 --size 200K --seed 21 --no-truncate --bad-utf8-rate 0 >/dev/null
start 120 40 "$rot"
wait_for "tessly monitor - " || fail "monitor on the rotating log"
sleep 1
calls=$(count)
top=$(screen | sed -n '4p' | sed 's/^│//' | cut -c1-8)
top_uuid=$(grep -m1 -oE "^$top[0-9a-f-]{28} " "$rot/freeswitch.log" | tr -d ' ')
fresh() { # uuid: a new call's first line
    printf '%s %s [NOTICE] switch_channel.c:1 New Channel sofia/internal/1077@10.0.0.7 [%s]\n' \
        "$1" "$(stamp)" "$1"
}
# As mod_logfile rotates: rename, then a new file under the old name.
mv "$rot/freeswitch.log" "$rot/freeswitch.log.2024-03-05-09-00-00"
sleep 0.3
{
    fresh "f1f1f1f1-7777-4777-8777-777777777777"
    printf '%s %s [NOTICE] switch_channel.c:1 Hangup sofia/internal/1000@10.0.0.1 [CS_EXECUTE] [NORMAL_CLEARING]\n' \
        "$top_uuid" "$(stamp)"
} >"$rot/freeswitch.log"
wait_for "│f1f1f1f1 " || fail "a call in the new file appears after a rename"
wait_for " tessly monitor - $calls active call" || fail "the table is kept across the rename"
screen_sgr | grep "$top" | grep -qE "$grey" || fail "a call from before the rename ends in the new file"
# As logrotate's copytruncate does: copy, then empty the file in place and write on.
cp "$rot/freeswitch.log" "$rot/freeswitch.log.2024-03-05-09-10-00"
: >"$rot/freeswitch.log"
fresh "f2f2f2f2-8888-4888-8888-888888888888" >>"$rot/freeswitch.log"
wait_for "│f2f2f2f2 " || fail "a call appears after copytruncate"
wait_for " tessly monitor - $((calls + 1)) active call" || fail "the table is kept across copytruncate"
keys q
expect_eq "rotation run exits 0" 0 "$(wait_status)"

finish
