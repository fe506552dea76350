#!/usr/bin/env bash
# `make install` and `make uninstall`, as the build's install rules and uninstall script run them
# (here on the test build, under a DESTDIR): every file lands where its reader looks by default,
# and uninstalling removes exactly those files.
source "$(dirname "$0")/lib.sh"

root="$work/root"
prefix=/usr/local
share="$root$prefix/share"
# A file of someone else's in a shared directory, which uninstalling must leave alone.
mkdir -p "$share/man/man1" && : >"$share/man/man1/other.1.gz"

DESTDIR="$root" cmake --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || fail "install: $(cat "$work/install.log")"

expected="$prefix/bin/tessly 755
$prefix/share/bash-completion/completions/tessly 644
$prefix/share/doc/tessly/changelog.gz 644
$prefix/share/doc/tessly/copyright 644
$prefix/share/doc/tessly/examples/config.yaml 644
$prefix/share/fish/vendor_completions.d/tessly.fish 644
$prefix/share/man/man1/other.1.gz 644
$prefix/share/man/man1/tessly.1.gz 644
$prefix/share/zsh/site-functions/_tessly 644"
expect_eq "installed files and modes" "$expected" \
    "$(cd "$root" && find . -type f -printf '/%P %m\n' | sort)"
expect_eq "directories are 755" "" "$(find "$root" -mindepth 1 -type d ! -perm 755)"

expect_eq "installed binary runs" "$("$TESSLY" --version)" "$("$root$prefix/bin/tessly" --version)"
expect_eq "man finds the page" "$share/man/man1/tessly.1.gz" "$(MANPATH="$share/man" man -w tessly)"
expect_eq "the page renders without warnings" "" \
    "$(MANWIDTH=80 man --warnings -l "$share/man/man1/tessly.1.gz" 2>&1 >/dev/null)"
expect_eq "changelog is the packaging one" "$(cat "$SOURCE/packaging/changelog")" \
    "$(gzip -dc "$share/doc/tessly/changelog.gz")"

# Each shell finds the script through its own lookup, pointed at the DESTDIR tree.
loader=/usr/share/bash-completion/bash_completion
if [[ -f $loader ]]; then
    words=$(XDG_DATA_DIRS="$share" bash -c "source $loader; __load_completion tessly || exit 1
        COMP_WORDS=(tessly se); COMP_CWORD=1; _tessly; echo \${COMPREPLY[*]}")
    expect_eq "bash-completion loads completions/tessly" "search" "$words"
else
    echo "skipped: bash-completion is not installed"
fi
zsh -fc "fpath=('$share/zsh/site-functions' \$fpath); autoload -Uz compinit
    compinit -u -d '$work/zcompdump' && (( \$+_comps[tessly] ))" || fail "zsh autoloads _tessly"
expect_contains "Debian's zsh reads $prefix/share/zsh/site-functions" \
    "$(zsh -fc 'print -l $fpath')" "$prefix/share/zsh/site-functions"
# fish loads completions only for a command on PATH.
out=$(PATH="$root$prefix/bin:$PATH" XDG_DATA_DIRS="$share" fish -c "complete -C'tessly '")
expect_contains "fish reads vendor_completions.d" "$out" "monitor"

# As `make uninstall` does: the manifest with DESTDIR in front, as `make install` records it.
sed "s|^|$root|" "$BUILD/install_manifest.txt" >"$work/installed_files.txt"
cmake -DMANIFEST="$work/installed_files.txt" -P "$SOURCE/cmake/uninstall.cmake" \
    >"$work/uninstall.log" 2>&1 || fail "uninstall: $(cat "$work/uninstall.log")"
expect_eq "uninstall leaves only the other file" "$prefix/share/man/man1/other.1.gz" \
    "$(cd "$root" && find . -type f -printf '/%P\n')"
[[ -e "$share/doc/tessly" ]] && fail "uninstall leaves share/doc/tessly"
[[ -d "$share/man/man1" ]] || fail "uninstall removed a shared directory"
cmake -DMANIFEST="$work/installed_files.txt" -P "$SOURCE/cmake/uninstall.cmake" >/dev/null 2>&1 \
    && fail "a second uninstall finds no manifest and fails"

finish
