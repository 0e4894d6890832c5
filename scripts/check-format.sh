#!/usr/bin/env bash
# Fails when a C++ file of the project differs from the project's .clang-format, and names it.
# Run by CTest (clang_format); `clang-format -i FILE` formats a file it names.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find app cli launch platform structure tests bench fuzz \
        -name '*.cpp' -o -name '*.h')
fi
existing=()
for file in "${files[@]}"; do
    [ -f "$file" ] && existing+=("$file")
done
clang-format --dry-run --Werror "${existing[@]}"
