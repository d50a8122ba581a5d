#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Qt wants a private runtime folder; without one every test binary warns, also while the build
# lists the tests.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd "${VELKARON_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" --timeout 300
