#!/usr/bin/env bash
# Configures and builds everything into build/ (CMakePresets.json: "default", two jobs: these
# machines have two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
