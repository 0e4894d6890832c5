#!/usr/bin/env bash
# The Windows installer as a user runs it, under Wine on a private X server, in a fresh prefix:
# installs silently (/S) without administrator rights; checks that every file of the package is in
# %LOCALAPPDATA%\Programs\FS2020 Trelvane, the "Installed apps" entry (name, version, publisher,
# icon) and the four Start-menu shortcuts' targets and arguments; runs the installed console
# program; starts the window from the "exe.xml, 2020" shortcut's command line on a test exe.xml
# and closes it with No; then uninstalls silently and checks that no installed file, shortcut or
# registry entry is left, and that the launch file and the program's history are.
# Usage: bash scripts/smoke-installer-windows.sh [build folder, default build-windows]
# (after scripts/package-windows.sh --installer, which leaves the installer in <build>/dist/ and
# the files it packed in CPack's staging folder)
# Needs: wine, Xvfb, xdotool, python3 (scripts/setup-debian.sh --windows).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath "${1:-build-windows}")
SETUP=$(ls -t "$BUILD"/dist/trelvane-*-windows-x64-setup.exe 2>/dev/null | head -1) || true
[ -f "$SETUP" ] || { echo "No installer: run scripts/package-windows.sh --installer first." >&2; exit 1; }
STAGED=$BUILD/package/_CPack_Packages/win64/NSIS/$(basename "$SETUP" .exe)
[ -d "$STAGED" ] || { echo "No staging folder $STAGED" >&2; exit 1; }
SAMPLE=$ROOT/tests/data/encodings/exe-windows-1252-umlauts.xml
# The product's facts as the build gave them to CPack.
setting() { sed -n "s/^set($1 \"\\(.*\\)\")$/\\1/p" "$BUILD/CPackConfig.cmake"; }
NAME=$(setting CPACK_NSIS_PACKAGE_NAME)
VERSION=$(setting CPACK_PACKAGE_VERSION)
PUBLISHER=$(setting CPACK_PACKAGE_VENDOR)
[ -n "$NAME" ] && [ -n "$VERSION" ] && [ -n "$PUBLISHER" ] || { echo "No NSIS settings in $BUILD" >&2; exit 1; }

WORK=$(mktemp -d)
XPID=
cleanup() {
    WINEPREFIX=$WORK/prefix wineserver -k 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "INSTALLER TEST FAILED: $*" >&2
    [ -f "$WORK/wine.log" ] && tail -20 "$WORK/wine.log" >&2
    exit 1
}

source "$ROOT/scripts/private-display.sh"
start_private_display "$WORK" || fail "Xvfb"

export WINEPREFIX=$WORK/prefix WINEDEBUG=-all
wineboot --init >"$WORK/wine.log" 2>&1 || fail "wineboot"

# A folder of the user's as the registry names it (Wine keeps each to the folder it made), as
# this system names it.
user_folder() {
    local value
    wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
        /v "$1" >"$WORK/query.txt" 2>>"$WORK/wine.log" || fail "reg query $1"
    value=$(sed -n 's/.*REG_SZ *//p' "$WORK/query.txt" | tr -d '\r')
    case "$value" in
    [Cc]:\\*) ;;
    *) fail "$1 is not on drive C: '$value'" ;;
    esac
    echo "$WINEPREFIX/drive_c/$(echo "${value:3}" | tr '\\' /)"
}
LOCAL_APPDATA=$(user_folder 'Local AppData')
PROGRAMS=$(user_folder 'Programs')
INSTALLED=$LOCAL_APPDATA/Programs/$NAME
CACHE=$LOCAL_APPDATA/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache
HISTORY=$LOCAL_APPDATA/FSX\ Trelvane/history
mkdir -p "$CACHE"
cp "$SAMPLE" "$CACHE/exe.xml"

# The install, as a script runs it: no window, no question.
wine "$SETUP" /S >>"$WORK/wine.log" 2>&1 || fail "the silent install ended with status $?"
wineserver -w
[ -d "$INSTALLED" ] || fail "nothing installed in $INSTALLED"
(cd "$STAGED" && find . -type f | sort) >"$WORK/packaged.txt"
(cd "$INSTALLED" && find . -type f ! -name Uninstall.exe | sort) >"$WORK/installed.txt"
diff "$WORK/packaged.txt" "$WORK/installed.txt" >&2 ||
    fail "the installed files differ from the package's"
while read -r file; do
    cmp -s "$STAGED/$file" "$INSTALLED/$file" || fail "$file differs from the package's"
done <"$WORK/packaged.txt"
[ -f "$INSTALLED/Uninstall.exe" ] || fail "no uninstaller"
echo "Installed $(wc -l <"$WORK/installed.txt") files and the uninstaller in $INSTALLED"

# "Installed apps": the entry in the user's own part of the registry.
KEY="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$NAME"
wine reg query "$KEY" >"$WORK/entry.txt" 2>>"$WORK/wine.log" || fail "no entry under $KEY"
value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" "$WORK/entry.txt" | tr -d '\r'; }
[ "$(value DisplayName)" = "$NAME" ] || fail "DisplayName: '$(value DisplayName)'"
[ "$(value DisplayVersion)" = "$VERSION" ] ||
    fail "DisplayVersion: '$(value DisplayVersion)', not '$VERSION'"
[ "$(value Publisher)" = "$PUBLISHER" ] || fail "Publisher: '$(value Publisher)'"
case "$(value DisplayIcon)" in
*"\\Programs\\$NAME\\trelvane.exe,0") ;;
*) fail "DisplayIcon: '$(value DisplayIcon)'" ;;
esac
case "$(value QuietUninstallString)" in
*'\Uninstall.exe" /S') ;;
*) fail "QuietUninstallString: '$(value QuietUninstallString)'" ;;
esac
if wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$NAME" \
    >/dev/null 2>&1; then
    fail "the entry is for all users (HKLM), not for this one"
fi
echo "Installed apps: $NAME $(value DisplayVersion) by $(value Publisher)"

# The shortcuts: each one's target, arguments and working folder, read from the .lnk file.
MENU=$PROGRAMS/$NAME
[ -d "$MENU" ] || fail "no Start-menu folder $MENU"
shortcut() {
    python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags = struct.unpack_from('<I', data, 0x14)[0]
at = 0x4C
if flags & 0x01:  # the target as an item list
    at += 2 + struct.unpack_from('<H', data, at)[0]
target = ''
if flags & 0x02:  # the target as a path
    size, header = struct.unpack_from('<II', data, at)
    base = struct.unpack_from('<I', data, at + 16)[0]
    if header >= 0x24:
        base = struct.unpack_from('<I', data, at + 28)[0]
        end = data.index(b'\0\0', at + base)
        end += (end - at - base) % 2
        target = data[at + base:end].decode('utf-16-le')
    else:
        target = data[at + base:data.index(b'\0', at + base)].decode('latin-1')
    at += size
strings = []
for bit in (0x04, 0x08, 0x10, 0x20):  # description, relative path, working folder, arguments
    if flags & bit:
        count = struct.unpack_from('<H', data, at)[0]
        width = 2 if flags & 0x80 else 1
        text = data[at + 2:at + 2 + count * width]
        strings.append(text.decode('utf-16-le' if width == 2 else 'latin-1'))
        at += 2 + count * width
    else:
        strings.append('')
print(target)
print(strings[3])
print(strings[2])
PYTHON
}
check_shortcut() {
    local file="$MENU/$1.lnk" lines
    [ -f "$file" ] || fail "no shortcut '$1'"
    mapfile -t lines < <(shortcut "$file") || fail "shortcut '$1' cannot be read"
    case "${lines[0]}" in
    *"\\Programs\\$NAME\\trelvane.exe") ;;
    *) fail "shortcut '$1' starts '${lines[0]}'" ;;
    esac
    [ "${lines[1]}" = "$2" ] || fail "shortcut '$1' has the arguments '${lines[1]}', not '$2'"
    echo "Shortcut '$1': ${lines[0]} ${lines[1]}"
    TARGET=${lines[0]} ARGUMENTS=${lines[1]}
}
check_shortcut "dll.xml, 2020" "-d -2020"
check_shortcut "dll.xml, 2024" "-d -2024"
check_shortcut "exe.xml, 2024" "-2024"
check_shortcut "exe.xml, 2020" "-2020"
COUNT=$(find "$MENU" -name '*.lnk' | wc -l)
[ "$COUNT" -eq 5 ] || fail "$COUNT shortcuts in the Start-menu folder, not the four and the uninstaller's"

# The console program from the installed folder: the same file by the same order, one entry.
status=0
LC_ALL=C wine "$INSTALLED/trelvane-cli.exe" --sim 2020 list >"$WORK/list.txt" \
    2>"$WORK/list-errors.txt" || status=$?
[ "$status" -eq 0 ] || fail "trelvane-cli list ended with status $status: $(cat "$WORK/list-errors.txt")"
grep -q "^$(printf '1\tBr\xc3\xbccke')" "$WORK/list.txt" ||
    fail "trelvane-cli list did not print the entry: $(cat "$WORK/list.txt")"
echo "Console program listed: $(cat "$WORK/list.txt")"

# The window from the "exe.xml, 2020" shortcut's command line: it reads the test exe.xml (and
# writes exe.bak beside it); Exit and No in the close question end it and leave the file as it
# was (see scripts/smoke-windows.sh for the keys).
read -r -a WORDS <<<"$ARGUMENTS"
LC_ALL=C wine "$TARGET" "${WORDS[@]}" >>"$WORK/wine.log" 2>&1 &
APP=$!
WINDOW=$(find_window '^FS2020 Trelvane \(exe.xml\)$' 60) || true
[ -n "$WINDOW" ] || fail "no window titled 'FS2020 Trelvane (exe.xml)' within 60 s"
[ -f "$CACHE/exe.bak" ] || fail "the window did not read $CACHE/exe.xml (no exe.bak)"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key --window "$WINDOW" --delay 100 Tab Tab space
BOX=$(find_window '^Best.{1,2}tigen$' 30) || true
[ -n "$BOX" ] || fail "no close question after Exit"
xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key --window "$BOX" n
for _ in $(seq 300); do
    kill -0 "$APP" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$APP" 2>/dev/null && fail "the window is still open 30 s after No"
wait "$APP" || fail "the window ended with status $?"
cmp "$SAMPLE" "$CACHE/exe.xml" || fail "exe.xml changed although the answer was No"
echo "Window started from the shortcut read $CACHE/exe.xml and closed with No"

# A version in the history, as a save leaves one: the uninstall must leave it alone.
LC_ALL=C wine "$INSTALLED/trelvane-cli.exe" --sim 2020 add --name "Dial Bridge" \
    --path 'C:\Dial Bridge\bridge.exe' >>"$WORK/wine.log" 2>&1 ||
    fail "trelvane-cli add ended with status $?"
[ -n "$(find "$HISTORY" -type f -name '*.xml' 2>/dev/null)" ] || fail "no version in $HISTORY"
cp "$CACHE/exe.xml" "$WORK/exe-before-uninstall.xml"

# The silent uninstall: NSIS's uninstaller copies itself away and runs from there, so Wine is
# waited for as a whole.
wine "$INSTALLED/Uninstall.exe" /S >>"$WORK/wine.log" 2>&1 || fail "the silent uninstall ended with status $?"
wineserver -w
if [ -e "$INSTALLED" ]; then
    find "$INSTALLED" >&2
    fail "the uninstall left $INSTALLED"
fi
[ ! -e "$MENU" ] || fail "the uninstall left the Start-menu folder: $(ls "$MENU")"
if wine reg query "$KEY" >/dev/null 2>&1; then
    fail "the uninstall left the Installed apps entry"
fi
cmp "$WORK/exe-before-uninstall.xml" "$CACHE/exe.xml" || fail "the uninstall changed exe.xml"
[ -f "$CACHE/exe.bak" ] || fail "the uninstall removed exe.bak"
[ -n "$(find "$HISTORY" -type f -name '*.xml' 2>/dev/null)" ] || fail "the uninstall removed the history"
echo "Installer test of $(basename "$SETUP") passed: silent install per user, Installed apps entry, four shortcuts, console program, window from a shortcut, silent uninstall leaving no installed file and the user's files."
