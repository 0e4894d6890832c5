#!/usr/bin/env bash
# Builds the libFuzzer targets with the project's code instrumented (clang, ASan and UBSan) into
# build-fuzz/ and runs each from its seed corpus, fuzz/corpus/<target>:
#   fuzz_launchfile   both readers of the launch file and its writer
#   fuzz_prefix       the Wine registry reader, the KeyValues parser and the path mappings
#   fuzz_commandline  the console program's command line parser
# Beside each run, a second one of the same target takes a twentieth of the inputs (of the time)
# with inputs of up to 1 MiB from the start (-len_control=0 -max_len=1048576): the fuzzer's own
# way grows its inputs slowly and stays at a few kilobytes, where a stall that grows with the size
# of a file is not seen.
# Every input must be done within TIMEOUT seconds and the process stay within RSS_MB of memory
# (one allocation within MALLOC_MB); a crash, a hang or more memory fails the run and leaves the
# input in build-fuzz/findings/. The fuzzer works on a temporary copy of each seed corpus, so the
# repository's folders never change; its new inputs are thrown away at the end. The targets run
# side by side, one a core; each one's output goes to build-fuzz/<target>.log (the long inputs'
# to build-fuzz/<target>-long.log).
# Usage: bash scripts/fuzz.sh [RUNS]        each target for RUNS inputs (default 200000: CI)
#        bash scripts/fuzz.sh --seconds S   each target for S seconds instead
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
targets=(fuzz_launchfile fuzz_prefix fuzz_commandline)
TIMEOUT=10
RSS_MB=1024
MALLOC_MB=256
LONG_SHARE=20
if [ "${1:-}" = --seconds ]; then
    length=(-runs=-1 "-max_total_time=${2:?seconds}")
    long_length=(-runs=-1 "-max_total_time=$(( (${2} + LONG_SHARE - 1) / LONG_SHARE ))")
else
    length=("-runs=${1:-200000}")
    long_length=("-runs=$(( (${1:-200000} + LONG_SHARE - 1) / LONG_SHARE ))")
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
runs=()
pids=()
for target in "${targets[@]}"; do
    for kind in normal long; do
        run=$target
        options=("${length[@]}")
        if [ "$kind" = long ]; then
            run=$target-long
            options=("${long_length[@]}" -len_control=0 -max_len=1048576)
        fi
        cp -r "fuzz/corpus/${target#fuzz_}" "$work/$run"
        "build-fuzz/fuzz/$target" "${options[@]}" -timeout="$TIMEOUT" -rss_limit_mb="$RSS_MB" \
            -malloc_limit_mb="$MALLOC_MB" -print_final_stats=1 \
            -artifact_prefix="build-fuzz/findings/$run-" "$work/$run" \
            >"build-fuzz/$run.log" 2>&1 &
        runs+=("$run")
        pids+=($!)
    done
done
failed=0
for i in "${!runs[@]}"; do
    run=${runs[$i]}
    if wait "${pids[$i]}"; then
        echo "=== $run: passed" >&2
    else
        echo "=== $run: FAILED (the input is in build-fuzz/findings/)" >&2
        failed=1
        tail -n 60 "build-fuzz/$run.log" >&2
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
        "build-fuzz/$run.log" >&2 || true
done
echo "=== fuzzing took $((SECONDS - start)) s" >&2
exit "$failed"
