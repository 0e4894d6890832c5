#!/usr/bin/env bash
# The Debian package as a user gets it: makes build/dist/trelvane_<version>-1_amd64.deb with
# CPack, checks it with lintian (no error, no warning) and for the hardening Debian builds with
# (stack protector, checked libc functions, read-only relocations bound at start, a
# position-independent program), installs it with apt (which pulls in what it depends on), and
# checks the installed
# programs on a temporary Wine prefix with an exe.xml (Windows-1252, with umlauts) under Local
# AppData: trelvane-cli must find the file and list its entry, the window program must start
# offscreen and read it (its exe.bak appears, with the same bytes), and both leave exe.xml as it
# was. The package is removed again at the end.
# Usage: bash scripts/test-deb.sh [build folder, default build] (after scripts/build.sh; as root
# or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath "${1:-build}")
[ -f "$BUILD/CPackConfig.cmake" ] || { echo "No build in $BUILD: run scripts/build.sh first." >&2; exit 1; }
SAMPLE=$ROOT/tests/data/encodings/exe-windows-1252-umlauts.xml
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

WORK=$(mktemp -d)
APP=
cleanup() {
    [ -n "$APP" ] && kill "$APP" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "DEBIAN PACKAGE TEST FAILED: $*" >&2
    exit 1
}

cpack --config "$BUILD/CPackConfig.cmake" -G DEB >"$WORK/cpack.log" ||
    { cat "$WORK/cpack.log" >&2; fail "cpack"; }
DEB=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$WORK/cpack.log")
[ -f "$DEB" ] || fail "no package in the output of cpack: $(cat "$WORK/cpack.log")"
echo "Package: $DEB"
DEPENDS=$(dpkg-deb --field "$DEB" Depends)
echo "Depends: $DEPENDS"
for package in libqt6widgets6 libqt6core6 qt6-qpa-plugins; do
    [[ ",$DEPENDS" == *", $package"* || "$DEPENDS" == "$package"* ]] ||
        fail "the package does not depend on $package"
done

# Debian's own checks. The hardening tags are only "information" to lintian, so they are asked
# for by name; the stack protector and the checked functions are seen in what the programs import
# (the console program calls no function whose size the compiler knows, so only the window's
# imports show the checked ones).
lintian --fail-on error,warning "$DEB" >"$WORK/lintian.log" 2>&1 ||
    { cat "$WORK/lintian.log" >&2; fail "lintian"; }
lintian --fail-on info --tags hardening-no-relro,hardening-no-bindnow,hardening-no-pie "$DEB" \
    >"$WORK/hardening.log" 2>&1 || { cat "$WORK/hardening.log" >&2; fail "lintian: hardening"; }
dpkg-deb -x "$DEB" "$WORK/unpacked"
for program in "$WORK"/unpacked/usr/bin/*; do
    imports=$(objdump -T "$program")
    grep -q ' __stack_chk_fail$' <<<"$imports" ||
        fail "$(basename "$program") has no stack protector"
done
imports=$(objdump -T "$WORK/unpacked/usr/bin/trelvane")
grep -q '__[a-z]*_chk$' <<<"$imports" ||
    fail "trelvane calls no checked libc function: built without _FORTIFY_SOURCE?"
echo "lintian: no error, no warning; hardened: stack protector, _FORTIFY_SOURCE, relro, bind now, PIE"

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$DEB" >"$WORK/apt.log" 2>&1 ||
    { cat "$WORK/apt.log" >&2; fail "apt-get install"; }
for file in /usr/bin/trelvane /usr/bin/trelvane-cli /usr/share/applications/trelvane.desktop \
    /usr/share/icons/hicolor/48x48/apps/trelvane.png /usr/share/doc/trelvane/copyright \
    /usr/share/doc/trelvane/changelog.Debian.gz /usr/share/man/man1/trelvane.1.gz \
    /usr/share/man/man1/trelvane-cli.1.gz; do
    [ -f "$file" ] || fail "the package did not install $file"
done
for program in /usr/bin/trelvane /usr/bin/trelvane-cli; do
    file "$program" | grep -q ', stripped' || fail "$program is not stripped"
done
for key in 'Name\[de\]' 'Comment\[de\]' 'Exec=trelvane$' 'Icon=trelvane$' \
    'Actions=dll;exe2024;dll2024;$' 'Exec=trelvane -d$' 'Exec=trelvane -2024$' \
    'Exec=trelvane -2024 -d$'; do
    grep -q "^$key" /usr/share/applications/trelvane.desktop || fail "the desktop entry lacks $key"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/trelvane.desktop || fail "the desktop entry"
fi

# A Wine prefix whose registry names Local AppData, the launch file below it, and a home of its own
# for the program's data folder.
export HOME=$WORK/home WINEPREFIX=$WORK/prefix XDG_RUNTIME_DIR=$WORK/runtime LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
. ./scripts/fake-prefix.sh
make_fake_prefix "$WINEPREFIX"
cp "$SAMPLE" "$CACHE/exe.xml"

cd "$WORK"
trelvane-cli where >"$WORK/where.txt" || fail "trelvane-cli where ended with status $?"
grep -qxF "Local path: $CACHE/exe.xml" "$WORK/where.txt" ||
    fail "trelvane-cli where did not name $CACHE/exe.xml: $(cat "$WORK/where.txt")"
trelvane-cli list >"$WORK/list.txt" || fail "trelvane-cli list ended with status $?"
grep -q "^$(printf '1\tBr\xc3\xbccke \xe2\x80\x9eS\xc3\xbcd\xe2\x80\x9c\tenabled\t')" "$WORK/list.txt" ||
    fail "trelvane-cli list did not print the entry: $(cat "$WORK/list.txt")"
[ ! -e "$CACHE/exe.bak" ] || fail "trelvane-cli list wrote exe.bak"
echo "Installed trelvane-cli found and listed: $(cat "$WORK/list.txt")"

# The window offscreen: a file it could read leaves exe.bak beside it; one it could not would
# have stopped at a message box, without a backup. Nothing is written before Yes, so ending the
# program by a signal leaves the launch file as it was.
QT_QPA_PLATFORM=offscreen trelvane >"$WORK/program.log" 2>&1 &
APP=$!
for _ in $(seq 300); do
    [ -f "$CACHE/exe.bak" ] && break
    kill -0 "$APP" 2>/dev/null || fail "the program ended at start: $(cat "$WORK/program.log")"
    sleep 0.1
done
[ -f "$CACHE/exe.bak" ] || fail "the program did not read $CACHE/exe.xml within 30 s"
sleep 1
kill -0 "$APP" 2>/dev/null || fail "the program ended after reading: $(cat "$WORK/program.log")"
kill "$APP"
wait "$APP" 2>/dev/null || true
APP=
cmp "$SAMPLE" "$CACHE/exe.xml" || fail "exe.xml changed"
cmp "$SAMPLE" "$CACHE/exe.bak" || fail "exe.bak does not hold the bytes of exe.xml"
echo "Installed trelvane started offscreen, read $CACHE/exe.xml and ended."

"${sudo[@]}" dpkg --remove trelvane >/dev/null
echo "Debian package test of $(basename "$DEB") passed: installed with its dependencies, programs found the prefix's launch file, removed again."
