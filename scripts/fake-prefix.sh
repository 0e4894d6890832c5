# Sourced by the scripts that start the Linux program on a made-up Wine prefix: a registry that
# names the user's Local AppData folder, and below it the Store edition's launch folder.
# Usage: make_fake_prefix <prefix folder>; sets CACHE to the launch folder (made, still empty).
make_fake_prefix() {
    local prefix=$1
    CACHE=$prefix/drive_c/users/pilot/AppData/Local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalCache
    mkdir -p "$CACHE"
    cat >"$prefix/user.reg" <<'EOF'
WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders] 1797311591
"Local AppData"="C:\\users\\pilot\\AppData\\Local"

EOF
}
