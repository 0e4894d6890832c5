#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/), runs each figure of the program beside its floor
# in the same run (medians of 5), and prints the table with the ratios. Extra arguments go to every
# benchmark program, e.g. --benchmark_repetitions=1 for a quick look.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/setup-debian.sh
cmake --preset bench >/dev/null
cmake --build --preset bench

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi
out=build-bench/results
mkdir -p "$out"
for program in bench_launchfile bench_startup bench_window bench_hostile bench_history \
    bench_markuplimits bench_inplaceedit bench_console; do
    echo "Running $program ..." >&2
    "build-bench/bench/$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_out="$out/$program.json" --benchmark_out_format=json "$@" >/dev/null
done
python3 scripts/benchtable.py "$out"/bench_launchfile.json "$out"/bench_startup.json \
    "$out"/bench_window.json "$out"/bench_hostile.json "$out"/bench_history.json \
    "$out"/bench_markuplimits.json "$out"/bench_inplaceedit.json \
    "$out"/bench_console.json
