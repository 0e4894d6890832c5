#!/usr/bin/env bash
# Installs the Debian packages the Windows build, its tests under Wine and the zip need, when any
# is missing: the MinGW-w64 cross compiler, Wine, Debian's Qt as host tools (moc, rcc, lrelease)
# and Qt's own German translations for the zip.
set -euo pipefail

packages=(
    cmake ninja-build dpkg-dev
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    g++-mingw-w64-x86-64-posix
    wine wine64
    zip unzip xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
