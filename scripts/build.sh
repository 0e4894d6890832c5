#!/usr/bin/env bash
# Configures and builds everything into build/ (CMakePresets.json: "default"), with as many jobs
# as the machine has processors (scripts/jobs.sh; TRELVANE_JOBS lowers it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
cmake --preset default
cmake --build --preset default
