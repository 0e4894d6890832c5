#!/usr/bin/env bash
# Builds the program and every test program for 64-bit Windows into build-windows/, with the
# MinGW-w64 cross compiler and Qt for Windows (built first when it is not in the cache yet).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/build-qt-windows.sh
TRELVANE_QT_WINDOWS=$(bash scripts/build-qt-windows.sh --print-prefix)
export TRELVANE_QT_WINDOWS
cmake --preset windows
cmake --build --preset windows
