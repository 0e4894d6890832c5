#!/usr/bin/env bash
# Runs a command with DISPLAY set to an Xvfb of its own (scripts/private-display.sh: the number
# is Xvfb's own pick, so commands started at once never share one) and ends that Xvfb after it.
# Used by CTest instead of xvfb-run -a, which picks the number by looking at lock files and
# ends silently when its set-up fails.
# Usage: with-private-display.sh COMMAND [ARGUMENT...]
set -uo pipefail
WORK=$(mktemp -d)
XPID=
cleanup() {
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
source "$(dirname "$0")/private-display.sh"
start_private_display "$WORK" || exit 1
"$@"
