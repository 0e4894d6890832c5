#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows once, from Debian's own qt6-base source, with the MinGW-w64 cross
# compiler and Debian's Qt as host tools (same version, 6.4.2). The result is a cache outside the
# checkout that later runs reuse: it prints the install folder on its last line.
#
# Only what the program and its tests use: Core, Gui, Widgets, Test and their plugins; shared
# libraries; no ICU (so Qt knows only UTF-8/16/32 and Latin-1; the program decodes the rest).
# On two idle cores this takes about 25 minutes (measured: 23), longer on a busy machine.
# Usage: bash scripts/build-qt-windows.sh [--print-prefix: only name the install folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
ROOT=$PWD

QT_VERSION=6.4.2
CACHE=${TRELVANE_CACHE:-$HOME/.cache/trelvane}
PREFIX=$CACHE/qt-$QT_VERSION-mingw-w64
WORK=$CACHE/qt-$QT_VERSION-mingw-w64-build

if [ "${1:-}" = --print-prefix ]; then
    echo "$PREFIX"
    exit 0
fi
if [ -f "$PREFIX/.complete" ]; then
    echo "$PREFIX"
    exit 0
fi

bash "$ROOT/scripts/setup-debian.sh" --windows

# Debian's source packages from the machine's own servers, in a list of their own so that the
# machine's own lists stay untouched.
SOURCES=/etc/apt/sources.list.d/trelvane-deb-src.sources
if [ ! -f "$SOURCES" ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    list=$(bash "$ROOT/scripts/deb-src-sources.sh")
    printf '%s\n' "$list" | "${sudo[@]}" tee "$SOURCES" >/dev/null
    "${sudo[@]}" apt-get update
fi

mkdir -p "$WORK"
cd "$WORK"
SRC=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
if [ -z "$SRC" ]; then
    apt-get source --download-only qt6-base="$(dpkg-query -W -f='${Version}' qt6-base-dev)" ||
        apt-get source --download-only qt6-base
    dpkg-source --no-check -x qt6-base_*.dsc
    SRC=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
fi

if [ ! -f build/build.ninja ]; then
    cmake -S "$SRC" -B build -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF -DFEATURE_vulkan=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
fi
cmake --build build -j"$TRELVANE_JOBS"
cmake --install build
touch "$PREFIX/.complete"
echo "$PREFIX"
