# Helpers shared by the end-to-end scripts; ctest sets TESSLY, LOGGEN, DATA, WORK.
set -u
failures=0
work="$WORK/$(basename "$0" .sh)"
rm -rf "$work" && mkdir -p "$work"

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { # name expected actual
    [[ "$2" == "$3" ]] || fail "$1"$'\n'"--- expected"$'\n'"$2"$'\n'"--- got"$'\n'"$3"
}
expect_contains() { # name haystack needle
    [[ "$2" == *"$3"* ]] || fail "$1: '$3' not in:"$'\n'"$2"
}
finish() {
    ((failures == 0)) && echo "all checks passed" || echo "$failures check(s) failed"
    exit $((failures > 0))
}
