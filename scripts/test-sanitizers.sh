#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang) into build-asan/
# and runs every test there; any finding fails its test. CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/setup-debian.sh
cmake --preset sanitizers
cmake --build --preset sanitizers
# The test preset sets the sanitizers' options (leak suppressions, stop at the first finding).
ctest --preset sanitizers
