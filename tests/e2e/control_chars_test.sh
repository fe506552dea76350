#!/usr/bin/env bash
# Text from a log or a file name never reaches the terminal raw: C0 controls other than TAB show
# in caret notation (ESC as ^[), DEL as ^?, C1 controls as <U+009B>, whatever --color says, and
# tessly's own colour sequences stay as they are.
source "$(dirname "$0")/lib.sh"

uuid=aaaaaaaa-1111-4111-8111-111111111111
osc_title=$'\e]0;pwned\a'      # retitles the window
osc_clipboard=$'\e]52;c;ZXZpbA==\a'  # sets the clipboard
clear=$'\e[2J'
csi_c1=$'\xc2\x9b'"31m"         # the one-byte CSI, as UTF-8
log="$work/caller.log"
{
    printf '%s orphan before any entry\n' "$osc_clipboard"
    printf '%s 2024-03-05 14:07:09.000000 [NOTICE] switch_channel.c:1 New Channel sofia/internal/%s1000@pbx [%s]\n' \
        "$uuid" "$osc_title" "$uuid"
    printf '%s 2024-03-05 14:07:09.100000 [NOTICE] sofia.c:1 Caller "%s" %s rings %s\n' \
        "$uuid" "$osc_title" "$clear" "$csi_c1"
    printf '%s a=tool:%s attached\n' "$uuid" "$osc_clipboard"
    # Not a UUID: the escape sequence stands where the channel-UUID column would be.
    printf '%s 2024-03-05 14:07:09.200000 [WARNING] sofia.c:1 in the UUID column\n' "$clear"
    printf '%s 2024-03-05 14:07:09.300000 [INFO] switch_channel.c:1 Hangup sofia/internal/1000@pbx [CS_EXECUTE] [\x7fBOGUS]\n' \
        "$uuid"
} >"$log"

# Every escape byte left after removing tessly's own colours (ESC [ digits m) is one too many,
# and so is any other C0 control but TAB and line feed, DEL or a C1 control.
raw_controls() { # file -> the lines holding raw controls, made readable
    LC_ALL=C sed -e 's/\x1b\[[0-9;]*m//g' "$1" | LC_ALL=C grep -naP '[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]' |
        cat -v
}
visible=("^[]0;pwned^G" "^[[2J" "<U+009B>31m" "^[]52;c;ZXZpbA==^G" "^?BOGUS")

for color in never always; do
    "$TESSLY" --color "$color" read "$log" --session --blocks --unclassified >"$work/out" 2>"$work/err"
    expect_eq "--color $color: read exits 0" 0 $?
    expect_eq "--color $color: no raw control on stdout" "" "$(raw_controls "$work/out")"
    expect_eq "--color $color: no raw control on stderr" "" "$(raw_controls "$work/err")"
    plain=$(sed -e 's/\x1b\[[0-9;]*m//g' "$work/out")
    expect_contains "--color $color: message" "$plain" "Caller \"^[]0;pwned^G\" ^[[2J rings <U+009B>31m"
    expect_contains "--color $color: attached line" "$plain" "         a=tool:^[]52;c;ZXZpbA==^G attached"
    expect_contains "--color $color: in place of a UUID" "$plain" "^[[2J"
    expect_contains "--color $color: session annotation" "$plain" "ch=sofia/internal/^[]0;pwned^G1000@pbx"
    expect_contains "--color $color: warning quoting the log" "$plain" "WARN unreadable hangup cause: ^?BOGUS"
    expect_contains "--color $color: --unclassified" "$(cat "$work/err")" \
        "L1: OrphanContinuation | ^[]52;c;ZXZpbA==^G orphan before any entry"
done
grep -q $'\e' "$work/out" || fail "--color always still colours"
"$TESSLY" --color never read "$log" | grep -q $'\e' && fail "--color never writes no escape byte at all"

# --- file names: a line feed must not forge a list row, an OSC sequence must not run
logs="$work/logs"
mkdir -p "$logs"
odd_name=$'freeswitch.log.2024-03-05-14-07-09\nfake row\e]0;pwned\a'
odd_shown="freeswitch.log.2024-03-05-14-07-09^Jfake row^[]0;pwned^G"
cp "$log" "$logs/$odd_name"
printf '%s 2024-03-05 15:00:00.000000 [INFO] x.c:1 later\n' "$uuid" >"$logs/freeswitch.log"
"$TESSLY" --dir "$logs" list >"$work/out" 2>"$work/err"
expect_eq "list rows" 2 "$(wc -l <"$work/out")"
expect_contains "list shows the name" "$(cat "$work/out")" "  $odd_shown"
expect_eq "list: no raw control" "" "$(raw_controls "$work/out")"

for color in never always; do
    "$TESSLY" --color "$color" --dir "$logs" search -y -u "$uuid" >"$work/out" 2>"$work/err"
    expect_contains "--color $color: file marker" "$(sed -e 's/\x1b\[[0-9;]*m//g' "$work/out")" "── $logs/$odd_shown"
    expect_eq "--color $color: search output has no raw control" "" "$(raw_controls "$work/out")"
done

# --- messages naming a file: an error, a diagnostic, the prescan progress line
missing="$work/gone"$'\e]0;pwned\a'".log"
"$TESSLY" read "$missing" >/dev/null 2>"$work/err"
expect_eq "error naming a file" "tessly: $work/gone^[]0;pwned^G.log: No such file or directory" "$(cat "$work/err")"
"$TESSLY" search --file "$missing" --file "$logs/freeswitch.log" x >/dev/null 2>"$work/err"
expect_contains "diagnostic naming a file" "$(cat "$work/err")" "$work/gone^[]0;pwned^G.log"
expect_eq "diagnostics: no raw control" "" "$(raw_controls "$work/err")"
if command -v script >/dev/null; then
    # The progress line is written only to a terminal; "\r ESC [K" are tessly's own.
    script -qec "'$TESSLY' --color never --dir '$logs' search -y -u $uuid" /dev/null >"$work/tty" 2>&1
    expect_contains "prescan progress line" "$(cat "$work/tty")" "scanning 1/2: "
    expect_contains "prescan progress names the file" "$(cat "$work/tty")" "$odd_shown"
    grep -q $'\e]' "$work/tty" && fail "no raw OSC sequence on the terminal"
fi

finish
