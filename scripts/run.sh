#!/usr/bin/env bash
# Sets up a Debian machine, builds the window and the console program (not the tests and
# benchmarks), and starts the window.
# Arguments go to the program ("-d" edits dll.xml instead of exe.xml).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
echo "Checking the Debian packages the build needs ..."
bash scripts/setup-debian.sh
echo "Configuring the build in build/ ..."
cmake --preset default --log-level=WARNING
echo "Building the programs (build/app/trelvane, build/cli/trelvane-cli; the first build takes a few minutes) ..."
cmake --build --preset default --target trelvane trelvane-cli
echo "Starting build/app/trelvane $*"
exec build/app/trelvane "$@"
