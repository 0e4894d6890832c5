#!/usr/bin/env bash
# Sets up a Debian machine, builds, and runs every test: the Linux build and its tests, its Debian
# package installed and started, the same tests under ASan and UBSan, each fuzz target for 200 000
# inputs, then the Windows build with its tests under Wine and the zip's smoke test. Each stage
# says how long it took; CTest's summary of the last stage is the last thing printed.
# Usage: bash scripts/test.sh [--linux: the Linux build, its tests and its package only]
# The first Windows stage builds Qt for Windows into a cache (about 25 minutes on two idle cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

stage() {
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    "$@"
    echo "=== $name: done in $((SECONDS - start)) s"
}

stage "Set-up" bash scripts/setup-debian.sh
stage "Linux build" bash scripts/build.sh
stage "Linux tests" ctest --test-dir build --output-on-failure
stage "Debian package: made, installed, started" bash scripts/test-deb.sh
[ "${1:-}" = --linux ] && exit 0
stage "Tests under ASan and UBSan" bash scripts/test-sanitizers.sh
stage "Fuzz targets, 200 000 inputs each" bash scripts/fuzz.sh 200000

stage "Qt for Windows (from the cache when there)" bash scripts/build-qt-windows.sh
stage "Windows build" bash scripts/build-windows.sh
echo "=== Windows tests under Wine, the zip and its smoke test"
ctest --test-dir build-windows --output-on-failure
