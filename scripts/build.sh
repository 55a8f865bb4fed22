#!/usr/bin/env bash
# Configures (once) and builds everything with all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # VOKE_WERROR=ON (CI) makes the project's own warnings errors.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKE_WERROR="${VOKE_WERROR:-OFF}" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc)" "$@"
