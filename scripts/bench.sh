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
  case "$name" in
    # Benchmarks of real windows run on a test desktop of their own.
    desktop_*) bash "$root/scripts/test-desktop.sh" "$b" --benchmark_counters_tabular=true ;;
    *) "$b" --benchmark_counters_tabular=true ;;
  esac
done
