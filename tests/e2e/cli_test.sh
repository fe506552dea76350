#!/usr/bin/env bash
# The command line as a user meets it: statuses, listing, pager, completions.
source "$(dirname "$0")/lib.sh"

# --- exit statuses
"$TESSLY" >/dev/null 2>"$work/err"; expect_eq "no command exits 2" 2 $?
expect_contains "missing command message" "$(cat "$work/err")" "a subcommand is required but one was not provided"
"$TESSLY" search --level >/dev/null 2>&1; expect_eq "missing value exits 2" 2 $?
"$TESSLY" --dir "$work/missing" list >/dev/null 2>"$work/err"; expect_eq "unreadable dir exits 1" 1 $?
expect_contains "unreadable dir message" "$(cat "$work/err")" "tessly: $work/missing: No such file or directory"
"$TESSLY" --dir "$work" monitor --dump >/dev/null 2>"$work/err"; expect_eq "monitor without a log exits 1" 1 $?
expect_eq "monitor without a log" "tessly: $work/freeswitch.log: not found" "$(cat "$work/err")"

"$TESSLY" --dir "$work" read nope.log >/dev/null 2>"$work/err"; expect_eq "missing file exits 1" 1 $?
expect_eq "missing file message" "tessly: $work/nope.log: No such file or directory" "$(cat "$work/err")"
"$TESSLY" --dir "$work" tail >/dev/null 2>"$work/err"; expect_eq "missing active log exits 1" 1 $?
"$TESSLY" --dir "$work" tail nope.log >/dev/null 2>"$work/err"; expect_eq "missing tail file exits 1" 1 $?
expect_eq "tail looks a relative name up in --dir as read does" "tessly: $work/nope.log: No such file or directory" "$(cat "$work/err")"
"$TESSLY" read -l warn - </dev/null >/dev/null 2>"$work/err"; expect_eq "invalid level exits 2" 2 $?
expect_contains "invalid level message" "$(cat "$work/err")" "invalid log level: warn"

# --- list: active log, rotated plain and xz files; a symlink and a look-alike are ignored
logs="$work/logs"
mkdir -p "$logs"
printf 'line\n' >"$logs/freeswitch.log"
head -c 1572864 /dev/zero >"$logs/freeswitch.log.2024-03-05-14-07-09"
head -c 3000 /dev/urandom >"$logs/freeswitch.log.2024-03-04-23-59-59"
xz "$logs/freeswitch.log.2024-03-04-23-59-59"
xz_size=$(stat -c %s "$logs/freeswitch.log.2024-03-04-23-59-59.xz")
xz_text=$(awk -v n="$xz_size" 'BEGIN { if (n < 1024) printf "%dB", n; else printf "%.1fK", n / 1024 }')
ln -s "$logs/freeswitch.log" "$logs/freeswitch.log.link"
mkdir -p "$work/other" && ln -s "$logs/freeswitch.log" "$work/other/freeswitch.log"
printf 'x\n' >"$logs/freeswitch-log"
expected=$(printf '%-17s %6s  %s\n' "(current)" "5B" "freeswitch.log" \
    "2024-03-04 23:59" "$xz_text" "freeswitch.log.2024-03-04-23-59-59.xz" \
    "2024-03-05 14:07" "1.5M" "freeswitch.log.2024-03-05-14-07-09")
expect_eq "list lines" "$expected" "$("$TESSLY" --dir "$logs" list)"
expect_eq "list after the command, dir from env" "$expected" "$(TESSLY_DIR=/nowhere "$TESSLY" list --dir "$logs")"
expect_eq "a symlinked active log is not listed" "" "$("$TESSLY" --dir "$work/other" list)"

# --- the pager: only on a terminal; a missing one warns and output still arrives
expect_eq "--pager off a terminal writes plain output" "$expected" "$(TESSLY_PAGER=false "$TESSLY" --pager --dir "$logs" list)"
if command -v script >/dev/null; then
    TESSLY_PAGER="dd status=none of=$work/paged" script -qec "'$TESSLY' --less --dir '$logs' list" /dev/null >/dev/null
    expect_eq "--less pipes into the pager" "$expected" "$(tr -d '\r' <"$work/paged")"
    out=$(TESSLY_PAGER=no-such-pager-here script -qec "'$TESSLY' --pager --dir '$logs' list" /dev/null | tr -d '\r')
    expect_contains "missing pager warns" "$out" "failed to spawn pager no-such-pager-here"
    expect_contains "missing pager output still on stdout" "$out" "freeswitch.log.2024-03-05-14-07-09"
    out=$(TESSLY_PAGER="" script -qec "'$TESSLY' --pager --dir '$logs' list" /dev/null | tr -d '\r')
    expect_eq "blank TESSLY_PAGER: plain output, no warning" "$expected" "$out"
fi

# --- a closed pipe ends quietly with status 0
many="$work/many"
mkdir -p "$many"
for i in $(seq 1 3000); do : >"$many/freeswitch.log.2024-01-01-00-00-00.$i"; done
"$TESSLY" --dir "$many" list 2>"$work/err" | head -n 1 >/dev/null
expect_eq "broken pipe status" 0 "${PIPESTATUS[0]}"
expect_eq "broken pipe is quiet" "" "$(cat "$work/err")"

# --- completion scripts load in their shells
"$TESSLY" completions bash >"$work/c.bash"; expect_eq "completions exit 0" 0 $?
bash -n "$work/c.bash" || fail "bash script syntax"
words=$(bash -c "source '$work/c.bash'; COMP_WORDS=(tessly se); COMP_CWORD=1; _tessly; echo \${COMPREPLY[*]}")
expect_eq "bash completes commands" "search" "$words"
words=$(bash -c "source '$work/c.bash'; COMP_WORDS=(tessly --color al); COMP_CWORD=2; _tessly; echo \${COMPREPLY[*]}")
expect_eq "bash completes colour values" "always" "$words"
words=$(bash -c "source '$work/c.bash'; COMP_WORDS=(tessly --dir /x search --rel); COMP_CWORD=4; _tessly; echo \${COMPREPLY[*]}")
expect_eq "bash completes command options after a global value" "--related" "$words"
if command -v zsh >/dev/null; then
    "$TESSLY" completions zsh >"$work/_tessly"
    zsh -n "$work/_tessly" || fail "zsh script syntax"
    zsh -fc "autoload -Uz compinit && compinit -u -d '$work/zcompdump' && source '$work/_tessly' && (( \$+_comps[tessly] ))" \
        || fail "zsh script registers _tessly"
fi
if command -v fish >/dev/null; then
    "$TESSLY" completions fish >"$work/tessly.fish"
    out=$(fish -c "source '$work/tessly.fish'; complete -C'tessly '")
    expect_contains "fish completes commands" "$out" "monitor"
    out=$(fish -c "source '$work/tessly.fish'; complete -C'tessly search --rel'")
    expect_contains "fish completes command options" "$out" "--related"
fi
out=$("$TESSLY" completions elvish)
expect_contains "elvish shape" "$out" "set edit:completion:arg-completer[tessly]"
expect_contains "elvish commands" "$out" "&'tessly;search'="
out=$("$TESSLY" completions powershell)
expect_contains "powershell shape" "$out" "Register-ArgumentCompleter -Native -CommandName 'tessly'"
expect_contains "powershell options" "$out" "[CompletionResult]::new('--related'"

finish
