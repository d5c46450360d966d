#!/usr/bin/env bash
# Sets up, builds and starts the desktop app on its default setup (the stand-in runtime host
# from this checkout). Without a display it starts a private virtual display for the app; without
# a session bus it starts a private one with a throw-away keyring, and says so.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVANE_BUILD_DIR:-$root/build}"
if [ -z "${TORVANE_RUN_INNER:-}" ]; then
  bash "$root/scripts/build.sh"
fi
if [ ! -x "$build/bin/Torvane" ]; then
  echo "run: $build/bin/Torvane was not built" >&2
  exit 1
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${TORVANE_RUN_INNER:-}" ]; then
  echo "run: no session bus; starting a private one with a throw-away keyring for this run"
  export TORVANE_RUN_INNER=1
  exec dbus-run-session -- bash "$0" "$@"
fi

pids=()
scratch="$(mktemp -d)"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ -n "${TORVANE_RUN_INNER:-}" ]; then
  # The keyring lives in the scratch folder and is unlocked with a password nobody keeps.
  # Its own session, like the display's below: Ctrl-C reaches the app, which quits in order while
  # they still serve it.
  head -c 24 /dev/urandom | base64 | XDG_DATA_HOME="$scratch" \
    setsid gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!)
  # The daemon registers on the bus before it answers; wait until it has.
  for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
      break
    fi
    sleep 0.05
  done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; starting a private virtual display (Xvfb) for the app"
  setsid Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$scratch/display")"
  echo "run: the app's display is $DISPLAY"
fi

# The desktop entry that hands "torvane:" links to this build (idempotent).
"$build/bin/Torvane" --setup

export QT_LOGGING_RULES="${QT_LOGGING_RULES:-torvane.*.info=true}"
"$build/bin/Torvane" "$@" &
app=$!
# Ctrl-C and a stop of this script reach the app, which quits in order.
trap 'kill -TERM "$app" 2>/dev/null || true' INT TERM
status=0
wait "$app" || status=$?
# A wait cut short by a signal: wait again for the app to finish quitting.
while kill -0 "$app" 2>/dev/null; do wait "$app" || status=$?; done
exit "$status"
