#!/usr/bin/env bash
# Runs a command on a private test desktop: an Xvfb display, a session bus, the
# accessibility bus and registry, and a window manager (jwm), all torn down when the command
# ends. Without a command it opens a shell there. Examples:
#   scripts/test-desktop.sh build/tests/platform_desktop_tests
#   scripts/test-desktop.sh ctest --test-dir build -L desktop -j1   # the desktop tests, on one
# (a test that asks for a tray, more desktops or another sound server gets one of its own)
# The command finds the test app as TORVANE_TEST_APP.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVANE_BUILD_DIR:-$root/build}"
launcher="$build/tests/torvane-test-desktop"
if [ ! -x "$launcher" ]; then
  bash "$root/scripts/build.sh"
fi
export TORVANE_TEST_APP="${TORVANE_TEST_APP:-$build/tests/torvane-test-app}"
exec "$launcher" -- "$@"
