#!/usr/bin/env bash
# Builds the libFuzzer target with the reader and writer instrumented (clang) into build-fuzz/ and
# runs it from the corpus of real launch files for the given number of seconds (default 60). New
# inputs it finds go to build-fuzz/corpus, never into the repository; a finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/setup-debian.sh
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus
build-fuzz/fuzz/fuzz_launchfile -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus tests/data/corpus
