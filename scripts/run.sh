#!/usr/bin/env bash
# Sets up a Debian machine, builds, and starts the program. Arguments go to the program ("-d"
# edits dll.xml instead of exe.xml).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
bash scripts/build.sh
exec build/app/trelvane "$@"
