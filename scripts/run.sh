#!/usr/bin/env bash
# Sets up, builds and starts the desktop app on its default setup (the stand-in runtime host
# from this checkout, and the stand-in identity provider when the build has no provider of its
# own). Without a display it starts a private virtual display for the app; without a session bus
# it starts a private session (a bus, a throw-away keyring and a throw-away home), and without a
# sound server a private one; it says so each time.
# TORVANE_RUN_SKIP_BUILD=1 starts what is built without building first. TORVANE_RUN_WITHOUT_ACCESS=1
# signs in to a stand-in account that has no access until it redeems an invite code (the
# stand-in's code is TORVANE-INVITE), so that the invite gate can be tried.
# TORVANE_RUN_JUST_IN_TIME=window shows just-in-time suggestions as marks on the words of the
# window in front (the experiments override, with ambient marks on), =list in the Home's
# right-now list; it is written into the private session's fresh preferences, so it needs the
# private session (no session bus of the caller's).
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
  # Where just-in-time suggestions show, in the fresh preferences the app starts from.
  case "${TORVANE_RUN_JUST_IN_TIME:-}" in
    "") ;;
    window | list)
      mkdir -p "$XDG_CONFIG_HOME/Torvane"
      {
        echo "[General]"
        echo "experiments.justInTimeShows=$TORVANE_RUN_JUST_IN_TIME"
        if [ "$TORVANE_RUN_JUST_IN_TIME" = window ]; then
          echo "ambientMarks.v2.isOn=true"
        fi
      } >"$XDG_CONFIG_HOME/Torvane/Torvane.conf"
      echo "run: just-in-time suggestions show in the ${TORVANE_RUN_JUST_IN_TIME} mode"
      ;;
    *)
      echo "run: TORVANE_RUN_JUST_IN_TIME is \"window\" or \"list\", not \"$TORVANE_RUN_JUST_IN_TIME\"" >&2
      exit 2
      ;;
  esac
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

# Meeting recording reads the microphone and the call apps' sound from the sound server. When
# none answers, a private PulseAudio serves this run, with a silent speaker and a silent
# microphone, and says so. Its socket lies in the run's own folder (mode 0700), so no other user
# reaches it; its settings and state go with the run. It keeps off the session bus and the
# display, where a server that does not answer may still hold the sound server's name.
if command -v pactl >/dev/null && command -v pulseaudio >/dev/null && ! pactl info >/dev/null 2>&1; then
  echo "run: no sound server; starting a private one (PulseAudio, with a silent speaker and" \
    "microphone) for this run"
  sound="$scratch/sound"
  mkdir -p "$sound/config" "$sound/state" "$sound/runtime"
  chmod 700 "$sound/runtime"
  HOME="$sound" XDG_CONFIG_HOME="$sound/config" XDG_STATE_HOME="$sound/state" \
    XDG_RUNTIME_DIR="$sound/runtime" PULSE_RUNTIME_PATH="$sound/runtime" \
    env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY \
    setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
      --log-target=stderr --log-level=error \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$sound/runtime/native" \
      -L "module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
      -L "module-null-sink sink_name=mic_in sink_properties=device.description=Microphone-input" \
      -L "module-remap-source master=mic_in.monitor source_name=microphone \
source_properties=device.description=Microphone" \
      2>"$scratch/sound.log" &
  pids+=($!)
  export PULSE_SERVER="unix:$sound/runtime/native"
  for _ in $(seq 1 400); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  if pactl set-default-sink speakers >/dev/null 2>&1 &&
    pactl set-default-source microphone >/dev/null 2>&1; then
    echo "run: the app's sound server is $PULSE_SERVER"
  else
    echo "run: the private sound server did not start; meetings cannot be recorded in this run" >&2
    cat "$scratch/sound.log" >&2
    unset PULSE_SERVER
  fi
fi

# A build without an identity provider of its own signs in to one local account at the stand-in
# provider of this checkout, on this machine only. Its signing key stays in the build folder, so
# a sign-in kept in the keyring outlives the run; the settings it writes go with the run. It
# answers only requests that carry this run's secret, which it gets in its environment (never on
# its command line, which every local user can read) and writes into the settings file that only
# the app, of this user, reads.
if [ ! -f "$build/share/torvane/GoogleService-Info.json" ]; then
  settings="$scratch/identity/GoogleService-Info.json"
  access=()
  if [ -n "${TORVANE_RUN_WITHOUT_ACCESS:-}" ]; then
    # The account's access is granted by the stand-in host when it redeems a code.
    mkdir -p -m 700 "$scratch/identity"
    access=(--access-file "$scratch/identity/access")
    export TORVANE_STANDIN_ACCESS_FILE="$scratch/identity/access"
  fi
  TORVANE_LOCAL_IDENTITY_SECRET="$(head -c 32 /dev/urandom | base64 | tr -d '\n=' | tr '+/' '-_')" \
    node "$root/client/local-identity/main.js" --settings "$settings" \
    --key "$build/local-identity/signing-key.json" --app-info "$build/share/torvane/AppInfo.json" \
    "${access[@]}" &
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
  if [ -n "${TORVANE_RUN_WITHOUT_ACCESS:-}" ]; then
    echo "run: the local account has no access until it redeems the invite code TORVANE-INVITE"
  fi
  # The stand-in's two static pages stand for the maker's legal documents, which a build
  # without addresses of its own shows during setup.
  base="$(node -e 'process.stdout.write(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).IDENTITY_TOOLKIT_URI)' "$settings")"
  export TORVANE_TERMS_URL="${TORVANE_TERMS_URL:-$base/legal/terms}"
  export TORVANE_PRIVACY_URL="${TORVANE_PRIVACY_URL:-$base/legal/privacy}"
fi

# A build without an analytics key of its own reports to the stand-in analytics service of this
# checkout, on this machine only, so that feedback (sent as analytics events) can be sent; it
# prints each event's name and keeps nothing. It answers only requests that carry this run's
# token, which it gets in its environment (never on its command line, which every local user can
# read) and the app gets as its analytics key, so no web page the user opens can post to it.
if [ -z "${POSTHOG_API_KEY:-}" ]; then
  address="$scratch/analytics-address"
  analytics_token="$(head -c 32 /dev/urandom | base64 | tr -d '\n=' | tr '+/' '-_')"
  TORVANE_LOCAL_ANALYTICS_TOKEN="$analytics_token" \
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
  export POSTHOG_API_KEY="$analytics_token" POSTHOG_HOST="$(head -n1 "$address")"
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
