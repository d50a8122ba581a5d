#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info): the targets named as arguments,
# or everything. VELKARON_WERROR=ON makes warnings errors; VELKARON_BUILD_DIR and
# VELKARON_SANITIZE=ON build a sanitizer tree of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VELKARON_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELKARON_WERROR="${VELKARON_WERROR:-OFF}" -DVELKARON_SANITIZE="${VELKARON_SANITIZE:-OFF}" \
      >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
