#!/usr/bin/env bash
# Builds the Windows program and its tests, and runs every test under Wine (a fresh Wine prefix
# for the run); CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/build-windows.sh
ctest --preset windows
