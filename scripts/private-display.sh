# Sourced by the scripts that show windows: start_private_display FOLDER starts an Xvfb of the
# script's own on a display number that Xvfb itself picks and reserves (-displayfd), so that two
# scripts started at once never share a display, sets XPID and exports DISPLAY once the server
# takes connections.
start_private_display() {
    local file=$1/display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$file" >/dev/null 2>&1 &
    XPID=$!
    for _ in $(seq 600); do
        if grep -q '^[0-9][0-9]*$' "$file" 2>/dev/null; then
            DISPLAY=:$(head -1 "$file")
            export DISPLAY
            return 0
        fi
        kill -0 "$XPID" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start" >&2
    return 1
}

# find_window PATTERN SECONDS prints the id of the first visible window whose title matches
# PATTERN, looking again every 0.2 s for up to SECONDS; it fails when none came. Looked up again
# rather than with `xdotool search --sync`, which ends with an X error (BadWindow) when a window
# goes away while it walks the window tree, as Wine's short-lived windows do.
find_window() {
    local pattern=$1 seconds=$2 found start=$SECONDS
    while [ $((SECONDS - start)) -lt "$seconds" ]; do
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1) || true
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
