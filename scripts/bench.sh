#!/usr/bin/env bash
# Builds and runs every benchmark (or those named as arguments).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${TORVANE_BUILD_DIR:-$root/build}"
for b in "$build"/bench/*; do
  name="$(basename "$b")"
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  "$b" --benchmark_counters_tabular=true
done
