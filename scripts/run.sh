#!/usr/bin/env bash
# Sets up, builds and starts the desktop app on its default setup (the stand-in runtime host
# from this checkout, and the stand-in identity provider when the build has no provider of its
# own). Without a display it starts a private virtual display for the app; without a session bus
# it starts a private session (a bus, a throw-away keyring and a throw-away home), and says so.
# TORVANE_RUN_SKIP_BUILD=1 starts what is built without building first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVANE_BUILD_DIR:-$root/build}"
if [ -z "${TORVANE_RUN_INNER:-}" ] && [ -z "${TORVANE_RUN_SKIP_BUILD:-}" ]; then
  bash "$root/scripts/build.sh"
fi
if [ ! -x "$build/bin/Torvane" ]; then
  echo "run: $build/bin/Torvane was not built" >&2
  exit 1
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${TORVANE_RUN_INNER:-}" ]; then
  echo "run: no session bus; starting a private session for this run: a bus, a throw-away keyring and a throw-away home"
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
  # The private session's home: the app's settings and data, its desktop entry and the keyring
  # live in the scratch folder and go with it, so the user's own home is left as it was.
  for dir in CONFIG DATA CACHE STATE; do
    mkdir -p "$scratch/home/$dir"
    export "XDG_${dir}_HOME=$scratch/home/$dir"
  done
  # The keyring is unlocked with a password nobody keeps. Its own session, like the display's
  # below: Ctrl-C reaches the app, which quits in order while they still serve it.
  head -c 24 /dev/urandom | base64 | \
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

# A build without an identity provider of its own signs in to one local account at the stand-in
# provider of this checkout, on this machine only. Its signing key stays in the build folder, so
# a sign-in kept in the keyring outlives the run; the settings it writes go with the run. It
# answers only requests that carry this run's secret, which it gets in its environment (never on
# its command line, which every local user can read) and writes into the settings file that only
# the app, of this user, reads.
if [ ! -f "$build/share/torvane/GoogleService-Info.json" ]; then
  settings="$scratch/identity/GoogleService-Info.json"
  TORVANE_LOCAL_IDENTITY_SECRET="$(head -c 32 /dev/urandom | base64 | tr -d '\n=' | tr '+/' '-_')" \
    node "$root/client/local-identity/main.js" --settings "$settings" \
    --key "$build/local-identity/signing-key.json" --app-info "$build/share/torvane/AppInfo.json" &
  pids+=($!)
  for _ in $(seq 1 200); do
    [ -s "$settings" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$settings" ]; then
    echo "run: the stand-in identity provider did not start" >&2
    exit 1
  fi
  export TORVANE_IDENTITY_SETTINGS="$settings"
  echo "run: this build has no identity provider of its own; \"Sign in with Google\" signs in to a local account on this machine"
fi

# A build without an analytics key of its own reports to the stand-in analytics service of this
# checkout, on this machine only, so that feedback (sent as analytics events) can be sent; it
# prints each event's name and keeps nothing.
if [ -z "${POSTHOG_API_KEY:-}" ]; then
  address="$scratch/analytics-address"
  node "$root/client/local-analytics/main.js" --address "$address" &
  pids+=($!)
  for _ in $(seq 1 200); do
    [ -s "$address" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$address" ]; then
    echo "run: the stand-in analytics service did not start" >&2
    exit 1
  fi
  export POSTHOG_API_KEY="local-stand-in" POSTHOG_HOST="$(head -n1 "$address")"
  echo "run: this build has no analytics key; its events (feedback among them) go to a stand-in on this machine"
fi

# The desktop entry that hands "torvane:" links to this build, and the app's icon (idempotent).
"$build/bin/Torvane" --setup

export QT_LOGGING_RULES="${QT_LOGGING_RULES:-torvane.*.info=true}"
"$build/bin/Torvane" "$@" &
app=$!
# Ctrl-C and a stop of this script reach the app, which quits in order.
interrupted=0
trap 'interrupted=1; kill -TERM "$app" 2>/dev/null || true' INT TERM
status=0
wait "$app" || status=$?
# A signal cuts the wait short with a status of its own: wait again, for the app's own status
# once it has quit (also when it has quit already), which this script ends with.
while [ "$interrupted" = 1 ]; do
  interrupted=0
  status=0
  wait "$app" || status=$?
done
exit "$status"
