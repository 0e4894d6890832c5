#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the Debian package and the screenshots need,
# when any is missing.
# With --windows also those of the Windows build: the MinGW-w64 cross compiler, Debian's Qt tools
# as host tools, Wine, and unzip for the smoke test of the Windows zip (CPack makes the zip).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    clang libclang-rt-14-dev llvm
    qt6-base-dev qt6-tools-dev qt6-l10n-tools
    qt6-translations-l10n
    libbenchmark-dev python3
    libxxhash-dev xmlstarlet
    fonts-dejavu-core
    fonts-liberation
    xvfb xdotool imagemagick
    dpkg-dev file lintian
    dbus at-spi2-core gir1.2-atspi-2.0 python3-gi
)
if [ "${1:-}" = --windows ]; then
    packages+=(qt6-base-dev-tools g++-mingw-w64-x86-64-posix wine wine64 unzip nsis)
fi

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
