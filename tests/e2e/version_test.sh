#!/usr/bin/env bash
# --version names the version of the project and, for a build from a git checkout, its commit.
source "$(dirname "$0")/lib.sh"

"$TESSLY" --version >"$work/out"; expect_eq "version exits 0" 0 $?
# The commit is one of this repository's; a build outside git prints the bare version. The stamp
# script decides which, here also run on directories that are not the top of a checkout.
version=$(cat "$work/out")
if [[ "$(git -C "$SOURCE" rev-parse --show-toplevel 2>/dev/null)" == "$(realpath "$SOURCE")" ]]; then
    [[ "$version" =~ ^"tessly $VERSION ("([0-9a-f]{7,})")"$ ]] || fail "version with commit: $version"
    git -C "$SOURCE" cat-file -e "${BASH_REMATCH[1]}^{commit}" 2>/dev/null || fail "no such commit: $version"
else
    expect_eq "version outside git" "tessly $VERSION" "$version"
fi
stamp() { cmake -DSOURCE_DIR="$1" -DOUTPUT="$work/stamp.cpp" -DGIT="$(command -v git)" -P "$SOURCE/cmake/commit_stamp.cmake" && grep -o 'return ".*";' "$work/stamp.cpp"; }
outside=$(mktemp -d)
expect_eq "no commit outside git" 'return "";' "$(stamp "$outside")"
rmdir "$outside"
if git -C "$SOURCE" rev-parse HEAD >/dev/null 2>&1; then
    expect_eq "no commit for a tree inside another repository" 'return "";' "$(stamp "$SOURCE/src")"
fi

finish
