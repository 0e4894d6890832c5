#!/usr/bin/env bash
# Makes dist/trelvane-<version>-windows-x64.zip from build-windows/: the program and its console
# program, Qt's DLLs with the platform and style plugins, Qt's German translations, and the MinGW
# runtime that Qt's DLLs link. Unpacked anywhere, trelvane.exe and trelvane-cli.exe start as they
# are. Prints the zip's path.
# Usage: bash scripts/package-windows.sh [build folder, default build-windows]
# (after scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=$(realpath "${1:-build-windows}")
QT=$(bash scripts/build-qt-windows.sh --print-prefix)
# Qt puts the programs of a Windows build at the top of the build folder, beside their DLLs.
PROGRAM=$(find "$BUILD" -maxdepth 2 -name trelvane.exe | head -1)
[ -n "$PROGRAM" ] || { echo "No trelvane.exe in $BUILD: run scripts/build-windows.sh first." >&2; exit 1; }
CONSOLE_PROGRAM=$(find "$BUILD" -maxdepth 2 -name trelvane-cli.exe | head -1)
[ -n "$CONSOLE_PROGRAM" ] || { echo "No trelvane-cli.exe in $BUILD: run scripts/build-windows.sh first." >&2; exit 1; }
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
NAME=trelvane-$VERSION-windows-x64
MINGW_RUNTIME=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
DIR=$STAGE/$NAME
mkdir -p "$DIR/platforms" "$DIR/styles" "$DIR/translations"

cp "$PROGRAM" "$CONSOLE_PROGRAM" "$DIR/"
x86_64-w64-mingw32-strip "$DIR/trelvane.exe" "$DIR/trelvane-cli.exe"
for dll in Qt6Core Qt6Gui Qt6Widgets; do
    cp "$QT/bin/$dll.dll" "$DIR/"
done
cp "$QT/plugins/platforms/qwindows.dll" "$DIR/platforms/"
cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$DIR/styles/"
cp "$MINGW_RUNTIME/libstdc++-6.dll" "$MINGW_RUNTIME/libgcc_s_seh-1.dll" \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$DIR/"
# The program's own German texts are built into it; Qt's (file dialog, standard buttons) are
# loaded from here. The .qm files are the same on every system.
for qm in qtbase_de.qm; do
    cp "/usr/share/qt6/translations/$qm" "$DIR/translations/"
done

mkdir -p "$ROOT/dist"
rm -f "$ROOT/dist/$NAME.zip"
(cd "$STAGE" && zip -q -r -X "$ROOT/dist/$NAME.zip" "$NAME")
echo "$ROOT/dist/$NAME.zip"
