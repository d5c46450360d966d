#!/usr/bin/env bash
# Sets up, builds and starts the desktop app on its default setup.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${TORVANE_BUILD_DIR:-$root/build}"
if [ -x "$build/bin/Torvane" ]; then
  exec "$build/bin/Torvane" "$@"
fi
echo "run: the app's entry is not built yet; everything else is built in $build/bin:"
ls "$build/bin"
