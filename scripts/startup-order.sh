#!/usr/bin/env bash
# Writes Torvane/shell/startup-order.txt: the app's own functions that run from its start to a
# new user's sign-in screen, then those that run on from a returning user's sign-in to the Home of
# a thousand chats, and the compiled QML units each of the two loads, which the app's link lays
# out in that order (see Torvane/shell/CMakeLists.txt). Run it after changes to what the app does
# at start, and commit the list; what the list misses only lies among the rest.
# It starts the built app (build/, or TORVANE_BUILD_DIR) under Callgrind on a private test
# desktop twice, as the memory benchmark does: through the run command, with the stand-in host,
# fresh folders and a keyring of its own, and reads what ran once the sign-in screen, and then
# the Home, shows. The Home's run presses "Sign in with Google", then "All chats", through kinesto.
# Needs Valgrind: scripts/setup-deps.sh order.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${TORVANE_BUILD_DIR:-$root/build}" && pwd)"
out="$root/Torvane/shell/startup-order.txt"
if ! command -v valgrind >/dev/null || ! command -v python3 >/dev/null; then
  echo "startup-order: Valgrind is missing (scripts/setup-deps.sh order)" >&2
  exit 1
fi
if [ -z "${TORVANE_STARTUP_ORDER_DESKTOP:-}" ]; then
  export TORVANE_STARTUP_ORDER_DESKTOP=1
  exec bash "$root/scripts/test-desktop.sh" bash "$0" "$@"
fi

scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A build folder like the real one whose app runs under Callgrind (its setup run does not).
mkdir -p "$scratch/build/bin"
for f in "$build"/*; do
  [ "$(basename "$f")" = bin ] || ln -s "$f" "$scratch/build/"
done
for f in "$build"/bin/*; do
  [ "$(basename "$f")" = Torvane ] || ln -s "$f" "$scratch/build/bin/"
done
cat >"$scratch/build/bin/Torvane" <<EOF
#!/usr/bin/env bash
case " \$* " in *" --setup "*) exec "$build/bin/Torvane" "\$@" ;; esac
exec valgrind --tool=callgrind --demangle=no --dump-instr=yes --collect-atstart=yes \\
  --callgrind-out-file="\$TORVANE_ORDER_PROFILE" "$build/bin/Torvane" "\$@"
EOF
chmod +x "$scratch/build/bin/Torvane"

# A thousand chats of three a day, as the memory benchmark's Home holds.
{
  printf '{"chat":{"agent":false,"chats":['
  for i in $(seq 0 999); do
    at="$(date -u -d "2026-01-01T21:00:00Z - $((8 * i)) hours" +%Y-%m-%dT%H:%M:%SZ)"
    [ "$i" = 0 ] || printf ','
    printf '{"id":"chat-%d","title":"A chat about topic %d","createdAt":"%s","updatedAt":"%s",' \
      "$i" "$i" "$at" "$at"
    printf '"engagements":[],"entries":[],"isUnread":false,"messages":['
    printf '{"id":"chat-%d-q","role":"user","capturedLocalTime":"","text":"Please look into item %d for me.","createdAt":"%s"},' \
      "$i" "$i" "$at"
    printf '{"id":"chat-%d-a","role":"assistant","capturedLocalTime":"","text":"Here is what I found about item %d.","createdAt":"%s"}]}' \
      "$i" "$i" "$at"
  done
  printf ']}}'
} >"$scratch/home.json"

secrets_served() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
# Waits up to $2 half-seconds for the run's log to hold $1.
logged() {
  for _ in $(seq 1 "$2"); do
    grep -q -- "$1" "$run/app.log" && return 0
    sleep 0.5
  done
  return 1
}
# Presses the app's button of that name once it is on the accessibility bus and can be pressed.
press() {
  local state index
  state="$("$build/bin/kinesto" call get_app_state --args '{"app":"Torvane"}' 2>/dev/null)" || return 1
  index="$(printf '%s' "$state" | grep -o "[0-9]* button $1" | head -n1 | cut -d' ' -f1)"
  [ -n "$index" ] || return 1
  "$build/bin/kinesto" call --sleep 0 --calls "[{\"tool\":\"get_app_state\",\"args\":{\"app\":\"Torvane\"}},{\"tool\":\"click\",\"args\":{\"app\":\"Torvane\",\"element_index\":$index}}]" \
    >/dev/null 2>&1
}
# Whether the app shows a button of that name on the accessibility bus, in whatever state (the
# state reads "(disabled)", "(selected)" and the like before the name).
shows() {
  local state
  state="$("$build/bin/kinesto" call get_app_state --args '{"app":"Torvane"}' 2>/dev/null)" || return 1
  grep -q "[0-9]* button \(([a-z, ]*) \)\?$1" <<<"$state"
}

# One run under Callgrind: "sign-in" as a new user, "home" as a returning one with the chats.
# Slowed down some fifty times, the app takes a minute or two to reach its sign-in screen.
profile() {
  run="$scratch/$1"
  for dir in CONFIG DATA CACHE STATE; do
    mkdir -p "$run/$dir"
    export "XDG_${dir}_HOME=$run/$dir"
  done
  if [ "$1" = home ]; then
    mkdir -p "$run/CONFIG/Torvane"
    printf '[General]\nhasCompletedOnboarding=true\n' >"$run/CONFIG/Torvane/Torvane.conf"
    export TORVANE_RUNTIME_SCENARIO="$scratch/home.json"
  else
    unset TORVANE_RUNTIME_SCENARIO
  fi
  echo throw-away | setsid gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>&1 &
  local keyring=$!
  pids+=($keyring)
  for _ in $(seq 1 100); do
    secrets_served && break
    sleep 0.1
  done
  # The QML type loader names every file it loads.
  TORVANE_ORDER_PROFILE="$run/profile" TORVANE_BUILD_DIR="$scratch/build" TORVANE_RUN_SKIP_BUILD=1 \
    QT_LOGGING_RULES="torvane.*.info=true;qt.qml.import.debug=true" \
    setsid bash "$root/scripts/run.sh" >/dev/null 2>"$run/app.log" &
  local app_run=$!
  pids+=($app_run)
  if ! logged "\[shell\] phase signedOut" 1200; then
    echo "startup-order: the app never showed its sign-in screen" >&2
    cat "$run/app.log" >&2
    exit 1
  fi
  if [ "$1" = home ]; then
    local shown=
    for _ in $(seq 1 40); do
      press "Sign in with Google" || true
      if logged "\[home\] finished loading" 60; then
        shown=1
        break
      fi
    done
    # The Home opens on the dock's page; the log of all the chats is a press away, as the
    # memory benchmark reads it.
    if [ -n "$shown" ]; then
      shown=
      for _ in $(seq 1 40); do
        press "All chats" || true
        for _ in $(seq 1 20); do
          shows "A chat about topic 0" && shown=1 && break
          sleep 3
        done
        [ -n "$shown" ] && break
      done
    fi
    if [ -z "$shown" ]; then
      echo "startup-order: the app never showed the Home's log of its chats" >&2
      cat "$run/app.log" >&2
      exit 1
    fi
  fi
  # What the screen does in its first second or so counts too (its first frames, the Home's
  # demos and walkthrough): slowed some fifty times, that is about a minute here.
  sleep 60
  local app
  app="$(pgrep -f -- "--callgrind-out-file=$run/profile" | head -n1)"
  callgrind_control --dump="$1" "$app" >/dev/null
  for _ in $(seq 1 100); do
    ls "$run"/profile.* >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 2
  kill -- "-$app_run" 2>/dev/null || kill "$app_run" 2>/dev/null || true
  kill "$keyring" 2>/dev/null || true
  # The next run's keyring takes the name only once this one has let it go.
  for _ in $(seq 1 100); do
    secrets_served || break
    sleep 0.1
  done
}


# The app's own functions (mangled, as the sections they lie in are named) whose code ran in a
# run's profile, once each, read by address (scripts/startup-order-functions.py says why).
functions() {
  python3 "$root/scripts/startup-order-functions.py" "$build/bin/Torvane" "$scratch/$1"/profile.* |
    LC_ALL=C sort -u
}
# Each file a run's QML type loader loaded, as qmlcachegen names its compiled unit.
units() {
  grep -o 'addLibraryImport: qrc:/qt/qml/[^ ]*\.qml' "$scratch/$1/app.log" | sed 's/^[^/]*qrc://' |
    LC_ALL=C sort -u | while read -r file; do
      unit="$(printf '%s' "$file" | tr -c 'A-Za-z0-9' '_')"
      echo "_ZN21QmlCacheGeneratedCode${#unit}${unit}7qmlDataE"
    done
}

profile sign-in
profile home

{
  echo "# The app's own functions that run from its start to a new user's sign-in screen, then"
  echo "# those that run on to a returning user's Home, and the compiled QML units each loads,"
  echo "# which its link lays out in that order. Written by scripts/startup-order.sh; do not edit."
  functions sign-in >"$scratch/sign-in.functions"
  cat "$scratch/sign-in.functions"
  functions home | LC_ALL=C comm -23 - "$scratch/sign-in.functions"
  units sign-in >"$scratch/sign-in.units"
  cat "$scratch/sign-in.units"
  units home | LC_ALL=C sort -u | LC_ALL=C comm -23 - <(LC_ALL=C sort -u "$scratch/sign-in.units")
} >"$out.new"
mv "$out.new" "$out"
echo "startup-order: $(grep -vc '^#' "$out") functions in $out"
