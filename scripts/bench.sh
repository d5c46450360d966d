#!/usr/bin/env bash
# Builds and runs every benchmark (or those named as arguments).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${TORVANE_BUILD_DIR:-$root/build}"
# The web view's engine refuses its sandbox to root (as on CI machines); the benchmarks load only
# their own pages.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
failed=()
for b in "$build"/bench/*; do
  # The build keeps each area's own build folder beside the programs.
  [ -f "$b" ] && [ -x "$b" ] || continue
  name="$(basename "$b")"
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  case "$name" in
    # The rest benchmark records a meeting from the tray, so its desktop has one.
    desktop_shell_rest_bench)
      TORVANE_TEST_DESKTOP_TRAY=1 bash "$root/scripts/test-desktop.sh" "$b" --benchmark_counters_tabular=true ;;
    # Benchmarks of real windows run on a test desktop of their own.
    desktop_*) bash "$root/scripts/test-desktop.sh" "$b" --benchmark_counters_tabular=true ;;
    # The others draw off screen unless the caller chose a display.
    *) QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$b" --benchmark_counters_tabular=true ;;
  esac || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
