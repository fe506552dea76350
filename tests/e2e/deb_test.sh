#!/usr/bin/env bash
# The Debian package of `make deb`, made here by CPack from the test build (so its binary is the
# sanitized one and depends on the sanitizer runtimes too): its files, its control fields, that
# its dependencies cover every library the binary loads, lintian, and a real install.
source "$(dirname "$0")/lib.sh"

arch=$(dpkg --print-architecture)
# gzip instead of the package's xz: the test binary is large and xz would take half a minute.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cpack -G DEB --config "$BUILD/CPackConfig.cmake" \
    -B "$work/pkg" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 \
    || { fail "cpack: $(cat "$work/cpack.log")"; finish; }
deb="$work/pkg/tessly_${VERSION}_${arch}.deb"
[[ -f $deb ]] || { fail "no $deb"; finish; }

# --- contents: the files of `make install` under /usr, owned by root
expected="-rw-r--r-- root/root ./usr/share/bash-completion/completions/tessly
-rw-r--r-- root/root ./usr/share/doc/tessly/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tessly/copyright
-rw-r--r-- root/root ./usr/share/doc/tessly/examples/config.yaml
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/tessly.fish
-rw-r--r-- root/root ./usr/share/man/man1/tessly.1.gz
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_tessly
-rwxr-xr-x root/root ./usr/bin/tessly"
expect_eq "package files" "$expected" \
    "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)"
expect_eq "package directories are 755 root" "" \
    "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')"

# --- control fields: version and maintainer from the project and its changelog
field() { dpkg-deb -f "$deb" "$1"; }
expect_eq "Package" "tessly" "$(field Package)"
expect_eq "Version" "$VERSION" "$(field Version)"
expect_eq "Architecture" "$arch" "$(field Architecture)"
expect_eq "Section" "utils" "$(field Section)"
expect_eq "Maintainer is the changelog's" \
    "$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$SOURCE/packaging/changelog" | head -n 1)" "$(field Maintainer)"
expect_eq "changelog top entry" "tessly ($VERSION) unstable; urgency=medium" \
    "$(head -n 1 "$SOURCE/packaging/changelog")"
expect_eq "Description summary" "FreeSWITCH log file query tool" "$(field Description | head -n 1)"

# Every shared library the binary loads comes from a package it depends on (dpkg-shlibdeps).
dpkg-deb -x "$deb" "$work/tree"
depends=$(field Depends)
for lib in $(ldd "$work/tree/usr/bin/tessly" | awk '$3 ~ /^\// { print $3 }'); do
    pkg=$(dpkg -S "$lib" 2>/dev/null | head -n 1 | cut -d: -f1)
    [[ -z $pkg ]] && pkg=$(dpkg -S "$(realpath "$lib")" 2>/dev/null | head -n 1 | cut -d: -f1)
    [[ -n $pkg ]] || { fail "no package owns $lib"; continue; }
    # The dependency may name the package or a name it provides (libspdlog1.10-fmt9).
    found=
    for name in "$pkg" $(dpkg-query -W -f='${Provides}' "$pkg" | sed 's/([^)]*)//g; s/,/ /g'); do
        [[ ", $depends," == *", $name"[\ ,]* ]] && found=1
    done
    [[ -n $found ]] || fail "Depends lacks $pkg (for $lib): $depends"
done
expect_contains "Depends has versions" "$depends" "libc6 (>= "

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
else
    echo "skipped: lintian is not installed"
fi

# --- install: into an overlay of this machine's root (writes go to memory and vanish with the
# mount namespace), so dpkg checks the dependencies against what is really installed and the
# shells read their default directories. Without mount rights: dpkg --root into a directory.
in_throwaway_root() {
    unshare -m bash -c '
        set -e
        t=$1 deb=$2
        mount -t tmpfs tmpfs "$t"
        mkdir "$t/upper" "$t/work" "$t/root"
        mount -t overlay overlay -o "lowerdir=/,upperdir=$t/upper,workdir=$t/work" "$t/root"
        for d in proc dev sys; do mount --rbind "/$d" "$t/root/$d"; done
        cp "$deb" "$t/root/tmp/tessly.deb"
        chroot "$t/root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C bash -s
    ' _ "$1" "$deb"
}
throwaway="$work/throwaway"
mkdir -p "$throwaway"
if in_throwaway_root "$throwaway" <<<'true' 2>/dev/null; then
    out=$(in_throwaway_root "$throwaway" 2>&1 <<'EOF'
dpkg -i /tmp/tessly.deb >/dev/null || exit 1
echo "version: $(tessly --version)"
echo "man: $(man -w tessly)"
[ -f /usr/share/bash-completion/bash_completion ] &&
    echo "bash: $(bash -c '. /usr/share/bash-completion/bash_completion; __load_completion tessly
        COMP_WORDS=(tessly mon); COMP_CWORD=1; _tessly; echo ${COMPREPLY[*]}')"
zsh -fc 'autoload -Uz compinit; compinit -u -d /tmp/zcd; (( $+_comps[tessly] ))' && echo "zsh: _tessly"
echo "fish: $(fish -c "complete -C'tessly comp'")"
dpkg -r tessly >/dev/null && [ ! -e /usr/bin/tessly ] && echo "removed"
EOF
    )
    expect_contains "installed tessly runs" "$out" "version: $("$TESSLY" --version)"
    expect_contains "man -w finds the page" "$out" "man: /usr/share/man/man1/tessly.1.gz"
    [[ -f /usr/share/bash-completion/bash_completion ]] &&
        expect_contains "bash completes from the default directory" "$out" "bash: monitor"
    expect_contains "zsh completes from the default directory" "$out" "zsh: _tessly"
    expect_contains "fish completes from the default directory" "$out" "fish: completions"
    expect_contains "dpkg -r removes it" "$out" "removed"
else
    echo "no mount namespace here: installing with dpkg --root instead"
    r="$work/dpkg-root"
    mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates" && : >"$r/var/lib/dpkg/status"
    dpkg --root="$r" --force-not-root --force-depends --no-triggers --log=/dev/null -i "$deb" \
        >"$work/dpkg.log" 2>&1 || fail "dpkg --root: $(cat "$work/dpkg.log")"
    expect_eq "installed tessly runs" "$("$TESSLY" --version)" "$("$r/usr/bin/tessly" --version)"
    expect_eq "man -w finds the page" "$r/usr/share/man/man1/tessly.1.gz" \
        "$(MANPATH="$r/usr/share/man" man -w tessly)"
fi

finish
