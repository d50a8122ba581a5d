#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Quiet when all are present.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-webengine-dev libsqlite3-dev googletest
          libgtest-dev libgmock-dev libgsf-1-dev libsodium-dev libarchive-dev clang-format)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
