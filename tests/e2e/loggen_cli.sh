#!/usr/bin/env bash
# loggen's command line: usage errors exit with status 2 and say what is wrong.
set -u
fail=0
expect() {
    local want=$1 pattern=$2
    shift 2
    local err status
    err=$("$LOGGEN" "$@" 2>&1 >/dev/null)
    status=$?
    if [[ $status -ne $want ]]; then
        echo "FAIL: loggen $* exited $status, expected $want"; fail=1
    elif [[ -n $pattern && $err != *"$pattern"* ]]; then
        echo "FAIL: loggen $* printed '$err', expected '$pattern'"; fail=1
    fi
}
mkdir -p "$WORK"
expect 2 "give exactly one of --out FILE and --dir DIR"
expect 2 "give exactly one of --out FILE and --dir DIR" --out "$WORK/x.log" --dir "$WORK/x"
expect 2 "invalid --size value: 12Q" --out "$WORK/x.log" --size 12Q
expect 2 "invalid --size value: 0" --out "$WORK/x.log" --size 0
expect 2 "invalid --files value: 0" --dir "$WORK/x" --files 0
expect 2 "invalid --cut-rate value: 1.5" --out "$WORK/x.log" --cut-rate 1.5
expect 2 "invalid --start value" --out "$WORK/x.log" --start yesterday
expect 2 "option --seed needs a value" --out "$WORK/x.log" --seed
expect 2 "unknown argument: --bogus" --out "$WORK/x.log" --bogus
expect 0 "" --help
expect 1 "cannot open" --out "$WORK/no/such/dir/x.log" --size 10K
# --follow appends in real time; a short run leaves whole lines behind.
rm -f "$WORK/follow.log"
expect 0 "" --out "$WORK/follow.log" --follow --cps 20 --duration 1.5
if [[ ! -s "$WORK/follow.log" || $(tail -c 1 "$WORK/follow.log" | od -An -c | tr -d ' ') != '\n' ]]; then
    echo "FAIL: --follow wrote nothing or ended inside a line"; fail=1
fi
exit $fail
