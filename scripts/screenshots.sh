#!/usr/bin/env bash
# Takes the screenshots of the English and the German window (docs/screenshot-en.png,
# docs/screenshot-de.png) under a private X server, with a sample exe.xml in a temporary Wine
# prefix (docs/screenshot-exe.xml). The first add-on entry is selected, so its delete button and
# name show; below it a disabled entry (greyed), one whose program is missing and one that lists
# the first one's program again.
# A third picture shows the German open dialog of "->" (docs/screenshot-de-filedialog.png), and
# two more the tree's menu on the first entry, opened with Shift+F10 (docs/screenshot-en-menu.png,
# docs/screenshot-de-menu.png).
# Last, the box at start after another program removed an entry and switched one off since the
# console program's save, and the "Versions" dialog (Ctrl+H) on the list as that save wrote it
# (docs/screenshot-<en|de>-changed.png, docs/screenshot-<en|de>-versions.png).
# Usage: bash scripts/screenshots.sh [build folder, default build]
# Controls are found by their accessible names through the AT-SPI accessibility bus, as a screen
# reader finds them (scripts/accessible.py).
# Needs: Xvfb, xdotool, ImageMagick (import, convert), D-Bus, at-spi2-core and Python's Atspi
# binding (gir1.2-atspi-2.0).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PROGRAM=$ROOT/${1:-build}/app/trelvane
CLI=$ROOT/${1:-build}/cli/trelvane-cli
[ -x "$PROGRAM" ] || { echo "No program at $PROGRAM: build first." >&2; exit 1; }

WORK=$(mktemp -d)
XPID=
APP=
BUSPID=
A11YPID=
cleanup() {
    [ -n "$APP" ] && kill "$APP" 2>/dev/null || true
    [ -n "$A11YPID" ] && kill "$A11YPID" 2>/dev/null || true
    [ -n "$BUSPID" ] && kill "$BUSPID" 2>/dev/null || true
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
[ -n "${SHOT_DEBUG:-}" ] && set -x

source "$ROOT/scripts/private-display.sh"
start_private_display "$WORK" || exit 1

# A session bus of the script's own with the accessibility bus on it; the program shows its
# controls there.
dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1 >"$WORK/bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$WORK/bus")
BUSPID=$(sed -n 2p "$WORK/bus")
export DBUS_SESSION_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
A11YPID=$!

# The registry names the user's Local AppData folder; the launch file lives below it.
export WINEPREFIX=$WORK/prefix
. ./scripts/fake-prefix.sh
make_fake_prefix "$WINEPREFIX"
# A companion product whose folder the open dialog starts in, with two add-on programs.
ADDONS=$WINEPREFIX/drive_c/Addons/Kestrow
mkdir -p "$ADDONS"
touch "$ADDONS/PanelBridge.exe" "$ADDONS/DialBridge.exe" "$ADDONS/readme.txt"
cat >"$WINEPREFIX/system.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Wow6432Node\\Kestrow Panel Suite FS2020] 1797311591
"Path"="C:\\Addons\\Kestrow"

EOF

shoot() {
    local locale=$1 out=$2
    cp docs/screenshot-exe.xml "$CACHE/exe.xml"
    LC_ALL=$locale "$PROGRAM" >/dev/null 2>&1 &
    APP=$!
    local window
    window=$(find_window 'exe.xml' 15)
    local title
    title=$(xdotool getwindowname "$window")
    if [ "$title" != "FS2020 Trelvane (exe.xml)" ]; then
        echo "Unexpected window caption: $title" >&2
        exit 1
    fi
    xdotool windowfocus --sync "$window"
    # Down five times: the first add-on entry.
    xdotool key --window "$window" --delay 50 Down Down Down Down Down
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    /usr/bin/import -window root "$WORK/root.png"
    /usr/bin/convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
    kill "$APP"
    wait "$APP" 2>/dev/null || true
    APP=
    echo "$out"
}

# The German open dialog of the first entry's "Path" (its browse button "->").
shoot_dialog() {
    local out=$1
    cp docs/screenshot-exe.xml "$CACHE/exe.xml"
    LC_ALL=de_DE.UTF-8 "$PROGRAM" >/dev/null 2>&1 &
    APP=$!
    local window
    window=$(find_window 'exe.xml' 15)
    xdotool windowfocus --sync "$window"
    # The first add-on entry, opened, then its fourth child "Path"; then "->".
    xdotool key --window "$window" --delay 50 Down Down Down Down Down Right Down Down Down Down
    # "->" by its accessible name, in German.
    /usr/bin/python3 scripts/accessible.py 'FSX Trelvane' press 'Datei des AddOns suchen'
    local dialog
    dialog=$(find_window 'ffnen$' 15)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    /usr/bin/import -window root "$WORK/root.png"
    /usr/bin/convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
    kill "$APP"
    wait "$APP" 2>/dev/null || true
    APP=
    echo "$out"
}

# The tree's menu on the first add-on entry, from the keyboard (Shift+F10); it opens below the
# row, inside the window.
shoot_menu() {
    local locale=$1 out=$2
    cp docs/screenshot-exe.xml "$CACHE/exe.xml"
    LC_ALL=$locale "$PROGRAM" >/dev/null 2>&1 &
    APP=$!
    local window
    window=$(find_window 'exe.xml' 15)
    xdotool windowfocus --sync "$window"
    xdotool key --window "$window" --delay 50 Down Down Down Down Down shift+F10
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    /usr/bin/import -window root "$WORK/root.png"
    /usr/bin/convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
    xdotool key Escape
    kill "$APP"
    wait "$APP" 2>/dev/null || true
    APP=
    echo "$out"
}

# A save by the console program, then another program's change: the start box, then "Versions".
shoot_versions() {
    local locale=$1 box_out=$2 dialog_out=$3
    cp docs/screenshot-exe.xml "$CACHE/exe.xml"
    export XDG_DATA_HOME=$WORK/data-$locale
    rm -rf "$XDG_DATA_HOME"
    "$CLI" enable "Kestrow Dial Bridge" >/dev/null
    # The other program removes "Wetterstation" and switches "Kestrow Panel Bridge" off.
    /usr/bin/python3 - "$CACHE/exe.xml" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8", newline="").read()
text = re.sub(r"  <Launch\.Addon>(?:(?!</Launch\.Addon>).)*Wetterstation.*?</Launch\.Addon>\r?\n", "",
              text, flags=re.S)
text = re.sub(r"<Disabled>False</Disabled>(\s*<ManualLoad>False</ManualLoad>\s*"
              r"<Name>Kestrow Panel Bridge)", r"<Disabled>True</Disabled>\1", text, count=1)
open(path, "w", encoding="utf-8", newline="").write(text)
PY
    LC_ALL=$locale "$PROGRAM" >/dev/null 2>&1 &
    APP=$!
    local box
    box=$(find_window '^FSX Trelvane$' 15)
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$box")"
    /usr/bin/import -window root "$WORK/root.png"
    /usr/bin/convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$box_out"
    echo "$box_out"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    local window
    window=$(find_window 'exe.xml' 15)
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool key ctrl+h
    local dialog
    dialog=$(find_window '^Version(s|en)$' 15)
    xdotool windowfocus --sync "$dialog"
    # The second version: the list as the console program saved it.
    xdotool key Down
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    /usr/bin/import -window root "$WORK/root.png"
    /usr/bin/convert "$WORK/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$dialog_out"
    kill "$APP"
    wait "$APP" 2>/dev/null || true
    APP=
    unset XDG_DATA_HOME
    echo "$dialog_out"
}

mkdir -p docs
# SHOTS names the pictures to take (window, filedialog, menu, versions); all by default.
wanted() { [ -z "${SHOTS:-}" ] || [[ " $SHOTS " == *" $1 "* ]]; }
if wanted window; then
    shoot C docs/screenshot-en.png
    shoot de_DE.UTF-8 docs/screenshot-de.png
fi
wanted filedialog && shoot_dialog docs/screenshot-de-filedialog.png
if wanted menu; then
    shoot_menu C docs/screenshot-en-menu.png
    shoot_menu de_DE.UTF-8 docs/screenshot-de-menu.png
fi
if wanted versions; then
    shoot_versions C docs/screenshot-en-changed.png docs/screenshot-en-versions.png
    shoot_versions de_DE.UTF-8 docs/screenshot-de-changed.png docs/screenshot-de-versions.png
fi
