#!/usr/bin/env bash
# Installs what is missing, configures and builds the whole tree into build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup-deps.sh"
build="${TORVANE_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}" \
    ${TORVANE_PCH:+-DTORVANE_PCH="$TORVANE_PCH"} \
    ${TORVANE_BUILD_BENCHMARKS:+-DTORVANE_BUILD_BENCHMARKS="$TORVANE_BUILD_BENCHMARKS"}
fi
cmake --build "$build" --parallel "$(nproc)"
