#!/usr/bin/env bash
# Makes a fresh Wine prefix for one run of the Windows tests: the tests give the registry the
# values they need, so every run starts from Wine's own defaults. Usage: wine-prefix.sh <folder>
set -euo pipefail
PREFIX=$1
export WINEPREFIX=$PREFIX WINEDEBUG=-all
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -d "$PREFIX" ] && "$WINESERVER" -k 2>/dev/null || true
rm -rf "$PREFIX"
# Wine's helper processes keep any pipe they inherit open: never let them hold ours.
wineboot --init >"$PREFIX.log" 2>&1 || { cat "$PREFIX.log"; exit 1; }
"$WINESERVER" -w
echo "Wine prefix ready: $PREFIX"
