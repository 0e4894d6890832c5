#!/usr/bin/env bash
# Builds the libFuzzer targets with the project's code instrumented (clang, ASan and UBSan) into
# build-fuzz/ and runs each from its seed corpus, fuzz/corpus/<target>:
#   fuzz_launchfile  both readers of the launch file and its writer
#   fuzz_prefix      the Wine registry reader, the KeyValues parser and the path mappings
# Every input must be done within TIMEOUT seconds and the process stay within RSS_MB of memory
# (one allocation within MALLOC_MB); a crash, a hang or more memory fails the run and leaves the
# input in build-fuzz/findings/. The fuzzer works on a temporary copy of each seed corpus, so the
# repository's folders never change; its new inputs are thrown away at the end. The targets run
# side by side, one a core; each one's output goes to build-fuzz/<target>.log.
# Usage: bash scripts/fuzz.sh [RUNS]        each target for RUNS inputs (default 200000: CI)
#        bash scripts/fuzz.sh --seconds S   each target for S seconds instead
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
targets=(fuzz_launchfile fuzz_prefix)
TIMEOUT=10
RSS_MB=1024
MALLOC_MB=256
if [ "${1:-}" = --seconds ]; then
    length=(-runs=-1 "-max_total_time=${2:?seconds}")
else
    length=("-runs=${1:-200000}")
fi

bash scripts/setup-debian.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/findings
# A smaller quarantine and shorter allocation stacks than ASan's defaults: the targets allocate
# on every input, and with the defaults they spend most of their time in the allocator.
export ASAN_OPTIONS=quarantine_size_mb=32:malloc_context_size=8
start=$SECONDS
pids=()
for target in "${targets[@]}"; do
    cp -r "fuzz/corpus/${target#fuzz_}" "$work/$target"
    "build-fuzz/fuzz/$target" "${length[@]}" -timeout="$TIMEOUT" -rss_limit_mb="$RSS_MB" \
        -malloc_limit_mb="$MALLOC_MB" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$target-" "$work/$target" \
        >"build-fuzz/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "=== $target: passed" >&2
    else
        echo "=== $target: FAILED (the input is in build-fuzz/findings/)" >&2
        failed=1
        tail -n 60 "build-fuzz/$target.log" >&2
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
        "build-fuzz/$target.log" >&2 || true
done
echo "=== fuzzing took $((SECONDS - start)) s" >&2
exit "$failed"
