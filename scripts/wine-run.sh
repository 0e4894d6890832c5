#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR), in the prefix
# named in WINEPREFIX, with Qt's DLLs and the MinGW runtime found through WINEPATH.
set -uo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the test run}"
export WINEDEBUG=${WINEDEBUG:--all}
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="${TRELVANE_QT_PREFIX:+$TRELVANE_QT_PREFIX/bin;}$gcc_runtime;/usr/x86_64-w64-mingw32/lib"
# Wine's helper processes keep any pipe they inherit open, and CTest reads the program's output
# through one: the output goes through a file instead.
log=$(mktemp)
wine "$@" >"$log" 2>&1
status=$?
cat "$log"
rm -f "$log"
exit $status
