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
