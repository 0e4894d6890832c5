#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR), in the prefix
# named in WINEPREFIX, with Qt's DLLs and the MinGW runtime found through WINEPATH.
set -uo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the test run}"
export WINEDEBUG=${WINEDEBUG:--all}
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="${TRELVANE_QT_PREFIX:+$TRELVANE_QT_PREFIX/bin;}$gcc_runtime;/usr/x86_64-w64-mingw32/lib"
# Wine's helper processes keep any pipe they inherit open, and CTest reads the program's output
# through one: Wine's output goes through a file instead. A Qt Test program under Wine does not
# reach a redirected standard output at all, so it writes its results into a file of its own
# ("-o file,txt"), shown after it ends.
log=$(mktemp)
results=$(mktemp)
wine "$@" -o "Z:$results,txt" >"$log" 2>&1
status=$?
grep -v 'FS volume label and serial are not available' "$log"
cat "$results"
rm -f "$log" "$results"
exit $status
