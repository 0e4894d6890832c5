#!/usr/bin/env bash
# Makes build-windows/dist/trelvane-<version>-windows-x64.zip with CPack, from the install
# rules (cmake/packaging.cmake): the program and its console program, Qt's DLLs with the platform
# and style plugins, Qt's German translations, and the MinGW runtime that Qt's DLLs link, every
# binary stripped. Unpacked anywhere, trelvane.exe and trelvane-cli.exe start as they are. Prints
# the zip's path.
# With --installer, makes the Windows installer instead, from the same install rules
# (<build>/dist/trelvane-<version>-windows-x64-setup.exe, with CPack's NSIS generator: Debian's
# nsis package).
# Usage: bash scripts/package-windows.sh [--installer] [build folder, default build-windows]
# (after scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
GENERATOR=ZIP
if [ "${1:-}" = --installer ]; then
    GENERATOR=NSIS
    shift
fi
BUILD=$(realpath "${1:-build-windows}")
[ -f "$BUILD/CPackConfig.cmake" ] ||
    { echo "No Windows build in $BUILD: run scripts/build-windows.sh first." >&2; exit 1; }
grep -q '^set(CPACK_GENERATOR "ZIP")' "$BUILD/CPackConfig.cmake" ||
    { echo "$BUILD is not a Windows build." >&2; exit 1; }
LOG=$BUILD/cpack-$GENERATOR.log
cpack -G "$GENERATOR" --config "$BUILD/CPackConfig.cmake" >"$LOG" || { cat "$LOG" >&2; exit 1; }
PACKAGE=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$LOG")
# A download of at most 12 MB.
SIZE=$(stat -c %s "$PACKAGE")
[ "$SIZE" -le 12000000 ] || { echo "$PACKAGE is $SIZE bytes, more than 12 MB." >&2; exit 1; }
echo "$PACKAGE"
