#!/usr/bin/env bash
# The Windows zip as a user gets it, started under Wine on a private X server: unpacks it into a
# fresh folder, gives a fresh Wine prefix an exe.xml (Windows-1252, with umlauts) under Local
# AppData, lists its entries with the console program (which must find the file, print the entry
# and write nothing), starts the program, finds its window by its title, closes it through the
# close question with No, and checks that the launch file is byte for byte as it was, that exe.bak
# holds the same bytes, and that the program has ended.
# Usage: bash scripts/smoke-windows.sh [zip, default: the one in build-windows/dist/]
# Needs: wine, Xvfb, xdotool, unzip (scripts/setup-debian.sh --windows).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ZIP=${1:-$(ls -t build-windows/dist/trelvane-*-windows-x64.zip 2>/dev/null | head -1 || true)}
[ -f "$ZIP" ] || { echo "No zip: run scripts/package-windows.sh first." >&2; exit 1; }
SAMPLE=$ROOT/tests/data/encodings/exe-windows-1252-umlauts.xml

WORK=$(mktemp -d)
XPID=
cleanup() {
    WINEPREFIX=$WORK/prefix wineserver -k 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "SMOKE TEST FAILED: $*" >&2
    [ -f "$WORK/wine.log" ] && tail -20 "$WORK/wine.log" >&2
    exit 1
}

unzip -q "$ZIP" -d "$WORK/app"
PROGRAM=$(find "$WORK/app" -name trelvane.exe | head -1)
[ -n "$PROGRAM" ] || fail "the zip holds no trelvane.exe"
CONSOLE_PROGRAM=$(find "$WORK/app" -name trelvane-cli.exe | head -1)
[ -n "$CONSOLE_PROGRAM" ] || fail "the zip holds no trelvane-cli.exe"

source "$ROOT/scripts/private-display.sh"
start_private_display "$WORK" || fail "Xvfb"

# A fresh prefix: its registry names the user's Local AppData folder (Wine keeps the value to
# the folder it made, so the script asks for it rather than setting it).
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all
wineboot --init >"$WORK/wine.log" 2>&1 || fail "wineboot"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
    /v 'Local AppData' >"$WORK/query.txt" 2>>"$WORK/wine.log" || fail "reg query"
LOCAL_APPDATA=$(sed -n 's/.*REG_SZ *//p' "$WORK/query.txt" | tr -d '\r')
case "$LOCAL_APPDATA" in
[Cc]:\\*) ;;
*) fail "Local AppData is not on drive C: '$LOCAL_APPDATA'" ;;
esac
LOCAL_APPDATA=$WINEPREFIX/drive_c/$(echo "${LOCAL_APPDATA:3}" | tr '\\' /)
CACHE=$LOCAL_APPDATA/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache
mkdir -p "$CACHE"
cp "$SAMPLE" "$CACHE/exe.xml"

# The console program finds the same file by the same order, lists its one entry in UTF-8, and
# writes nothing (no exe.bak either). Never pipe Wine's output: its helper processes would keep
# the pipe open.
status=0
LC_ALL=C wine "$CONSOLE_PROGRAM" list >"$WORK/list.txt" 2>"$WORK/list-errors.txt" || status=$?
cat "$WORK/list-errors.txt" >>"$WORK/wine.log"
[ "$status" -eq 0 ] || fail "trelvane-cli list ended with status $status: $(cat "$WORK/list-errors.txt")"
EXPECTED_LINE=$(printf '1\tBr\xc3\xbccke \xe2\x80\x9eS\xc3\xbcd\xe2\x80\x9c\tenabled\t')
grep -q "^$EXPECTED_LINE" "$WORK/list.txt" ||
    fail "trelvane-cli list did not print the entry: $(cat "$WORK/list.txt")"
[ "$(wc -l <"$WORK/list.txt")" -eq 1 ] || fail "trelvane-cli list printed more than one entry"
cmp "$SAMPLE" "$CACHE/exe.xml" || fail "trelvane-cli list changed exe.xml"
[ ! -e "$CACHE/exe.bak" ] || fail "trelvane-cli list wrote exe.bak"
echo "Console program listed: $(cat "$WORK/list.txt")"

LC_ALL=C wine "$PROGRAM" >>"$WORK/wine.log" 2>&1 &
APP=$!
WINDOW=$(find_window '^FS2020 Trelvane \(exe.xml\)$' 60) || true
[ -n "$WINDOW" ] || fail "no window titled 'FS2020 Trelvane (exe.xml)' within 60 s"
echo "Window found: $(xdotool getwindowname "$WINDOW")"
# A file the program could not read would have brought up a message box before the window.
if xdotool search --onlyvisible --name '^FSX Trelvane$' >/dev/null 2>&1; then
    fail "the program took the launch file for unreadable"
fi
# The backup is written only after a successful read.
[ -f "$CACHE/exe.bak" ] || fail "the program did not read $CACHE/exe.xml (no exe.bak)"

# Exit (Button4) from the keyboard, then No in the close question. Under Wine the window's
# controls are no windows of their own that xdotool could find by name (Qt draws them into the
# one window and shows them to Windows only through UI Automation), so the script goes by the
# window's fixed keyboard order instead (tst_form1's tabOrder): the tree has the focus when the
# window opens, and with no node selected Tab goes to "New AddOn", then to "Exit". Only the
# close question ends the program on No, which the checks below see.
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key --window "$WINDOW" --delay 100 Tab Tab space
# The box's caption "Bestätigen" is matched around its umlaut, which xdotool reads in the
# locale's byte encoding (one byte or two).
BOX=$(find_window '^Best.{1,2}tigen$' 30) || true
[ -n "$BOX" ] || fail "no close question after Exit"
xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key --window "$BOX" n

for _ in $(seq 300); do
    kill -0 "$APP" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$APP" 2>/dev/null; then
    fail "the program is still running 30 s after No"
fi
wait "$APP" || fail "the program ended with status $?"

cmp "$SAMPLE" "$CACHE/exe.xml" || fail "exe.xml changed although the answer was No"
[ -f "$CACHE/exe.bak" ] || fail "no exe.bak beside exe.xml"
cmp "$SAMPLE" "$CACHE/exe.bak" || fail "exe.bak does not hold the bytes of exe.xml"
echo "Smoke test of $(basename "$ZIP") passed: entry listed by trelvane-cli, window shown, closed with No, exe.xml unchanged, exe.bak equal."
