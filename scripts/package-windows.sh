#!/usr/bin/env bash
# Makes build-windows/dist/trelvane-<version>-windows-x64.zip with CPack, from the install
# rules (cmake/packaging.cmake): the program and its console program, Qt's DLLs with the platform
# and style plugins, Qt's German translations, and the MinGW runtime that Qt's DLLs link, every
# binary stripped. Unpacked anywhere, trelvane.exe and trelvane-cli.exe start as they are. Prints
# the zip's path.
# Usage: bash scripts/package-windows.sh [build folder, default build-windows]
# (after scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build-windows}")
[ -f "$BUILD/CPackConfig.cmake" ] ||
    { echo "No Windows build in $BUILD: run scripts/build-windows.sh first." >&2; exit 1; }
grep -q '^set(CPACK_GENERATOR "ZIP")' "$BUILD/CPackConfig.cmake" ||
    { echo "$BUILD is not a Windows build." >&2; exit 1; }
cpack --config "$BUILD/CPackConfig.cmake" >"$BUILD/cpack.log" ||
    { cat "$BUILD/cpack.log" >&2; exit 1; }
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$BUILD/cpack.log"
