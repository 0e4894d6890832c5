#!/usr/bin/env bash
# Builds the program and every test program for 64-bit Windows into build-windows/, with the
# MinGW-w64 cross compiler and Qt for Windows (built first when it is not in the cache yet).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-qt-windows.sh
QT=$(bash scripts/build-qt-windows.sh --print-prefix)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$QT/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
cmake --build build-windows -j2
