#!/usr/bin/env bash
# --from, --until and --on complete from the rotation stamps of --dir, a level at a time, in real
# bash and zsh sessions (tmux) and in fish's own completion engine.
source "$(dirname "$0")/lib.sh"

logs="$work/logs"
mkdir -p "$logs"
for stamp in 2024-02-28-23-00-00 2024-03-05-14-07-09 2024-03-05-16-30-00 2024-03-06-00-00-00 \
    2025-01-01-00-00-00; do
    : >"$logs/freeswitch.log.$stamp"
done
: >"$logs/freeswitch.log"
# The shells find the program under its own name.
bin="$work/bin"
mkdir -p "$bin" && ln -sf "$TESSLY" "$bin/tessly"
"$TESSLY" completions bash >"$work/tessly.bash"
"$TESSLY" completions zsh >"$work/_tessly"
"$TESSLY" completions fish >"$work/tessly.fish"

# --- the helper the scripts call, and that it stays out of sight
expect_eq "helper: days of a month" $'2024-03-05\n2024-03-06' \
    "$("$TESSLY" --dir "$logs" __complete-date -- 2024-03)"
expect_eq "helper: TESSLY_DIR" $'2024\n2025' "$(TESSLY_DIR="$logs" "$TESSLY" __complete-date)"
[[ "$("$TESSLY" --help)" != *__complete-date* ]] || fail "the helper is not in --help"
grep -q '__complete-date)' "$work/tessly.bash" && fail "the helper is not completed as a command"

# --- bash and zsh in a terminal: type, press TAB, read the screen
sock="tessly-e2e-$$"
tm() { tmux -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null' EXIT
screen_has() { # session text: waits up to 10 s for the text on the screen
    local _
    for _ in $(seq 1 100); do
        [[ "$(tm capture-pane -p -t "$1")" == *"$2"* ]] && return 0
        sleep 0.1
    done
    fail "$1: '$2' not on the screen:"$'\n'"$(tm capture-pane -p -t "$1")"
}
shell() { # session command...: a login-free shell in a 200x20 terminal, HOME=$work
    local name=$1
    shift
    tm new-session -d -s "$name" -x 200 -y 20 \
        "env -i HOME='$work' PATH='$bin:/usr/bin:/bin' TERM=xterm $*"
}
type_line() { # session text: a fresh line with the text, no Enter
    tm send-keys -t "$1" C-u "$2"
}

shell bash bash --norc --noprofile
tm send-keys -t bash "cd '$work'; source '$work/tessly.bash'; PS1='$ '; clear; echo shell-\$((1 + 1))-ready" Enter
screen_has bash "shell-2-ready"
# ":" splits words in bash: the minutes and seconds still follow, and no blank ends a level.
type_line bash "tessly --dir logs search --from 2024-03-05T14"
tm send-keys -t bash Tab
screen_has bash "search --from 2024-03-05T14:07"
tm send-keys -t bash Tab
screen_has bash "search --from 2024-03-05T14:07:09"
# --dir after the command, with a tilde, and --until=VALUE
type_line bash "tessly search --dir ~/logs --until=2024-03-0"
tm send-keys -t bash Tab Tab
screen_has bash "2024-03-05  2024-03-06"
type_line bash "tessly --dir logs search --on 2"
tm send-keys -t bash Tab
screen_has bash "search --on 202"

if command -v zsh >/dev/null; then
    shell zsh zsh -f
    tm send-keys -t zsh "cd '$work'; autoload -Uz compinit && compinit -u -d '$work/zcompdump'; source '$work/_tessly'; PS1='%% '; clear; echo shell-\$((1 + 1))-ready" Enter
    screen_has zsh "shell-2-ready"
    type_line zsh "tessly --dir logs search --from 2024-03"
    tm send-keys -t zsh Tab
    screen_has zsh "search --from 2024-03-0"
    tm send-keys -t zsh Tab
    screen_has zsh "2024-03-05  2024-03-06"
    tm send-keys -t zsh "5" Tab
    screen_has zsh "search --from 2024-03-05T1"
    # Global options after the command name leave the command's own options completable.
    type_line zsh "tessly search --dir ~/logs --until 2025"
    tm send-keys -t zsh Tab
    screen_has zsh "search --dir ~/logs --until 2025-01"
    type_line zsh "tessly search --dir logs --level "
    tm send-keys -t zsh Tab
    screen_has zsh "console"
fi

# --- fish: its completion engine, as TAB runs it
if command -v fish >/dev/null; then
    fish_complete() { # command line -> the candidates fish offers, one a line
        (cd "$work" && HOME="$work" PATH="$bin:$PATH" fish -c "source '$work/tessly.fish'; complete -C'$1'" |
            cut -f1)
    }
    expect_eq "fish: years" $'2024\n2025' "$(fish_complete 'tessly --dir logs search --from ')"
    expect_eq "fish: hours" $'2024-03-05T14\n2024-03-05T16' \
        "$(fish_complete 'tessly search --dir logs --until 2024-03-05')"
    # A lone candidate comes with the level after it, so that fish ends it without a blank.
    expect_eq "fish: a lone level" $'2024-03-05T14:07\n2024-03-05T14:07:09' \
        "$(fish_complete 'tessly search --dir logs --on 2024-03-05T14')"
    expect_eq "fish: --on=VALUE and a tilde" $'--on=2025-01\n--on=2025-01-01' \
        "$(fish_complete 'tessly search --dir=~/logs --on=2025')"
fi

finish
