#!/usr/bin/env bash
# Writes Torvane/shell/startup-order.txt: the app's own functions that run from its start to a
# new user's sign-in screen, and the compiled QML units it loads on the way, which the app's link
# lays out next to each other (see Torvane/shell/CMakeLists.txt). Run it after changes to what
# the app does at start, and commit the list; what the list misses only lies among the rest.
# It starts the built app (build/, or TORVANE_BUILD_DIR) under Callgrind on a private test
# desktop, as the memory benchmark does: through the run command, with the stand-in host, fresh
# folders and a keyring of its own, and reads what ran once the sign-in screen shows.
# Needs Valgrind: scripts/setup-deps.sh order.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${TORVANE_BUILD_DIR:-$root/build}" && pwd)"
out="$root/Torvane/shell/startup-order.txt"
if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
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
  [ -n "${TORVANE_STARTUP_ORDER_KEEP:-}" ] || rm -rf "$scratch"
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
exec valgrind --tool=callgrind --demangle=no --dump-instr=no --collect-atstart=yes \\
  --callgrind-out-file="$scratch/profile" "$build/bin/Torvane" "\$@"
EOF
chmod +x "$scratch/build/bin/Torvane"

# A new user: fresh folders and a keyring that holds no sign-in.
for dir in CONFIG DATA CACHE STATE; do
  mkdir -p "$scratch/home/$dir"
  export "XDG_${dir}_HOME=$scratch/home/$dir"
done
echo throw-away | setsid gnome-keyring-daemon --foreground --unlock --components=secrets \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
    break
  fi
  sleep 0.1
done

# The QML type loader names every file it loads.
TORVANE_BUILD_DIR="$scratch/build" TORVANE_RUN_SKIP_BUILD=1 \
  QT_LOGGING_RULES="torvane.*.info=true;qt.qml.import.debug=true" setsid bash "$root/scripts/run.sh" >/dev/null 2>"$scratch/app.log" &
pids+=($!)
# Slowed down some fifty times, the app takes a minute or two to reach its sign-in screen.
shown=
for _ in $(seq 1 1200); do
  if grep -q "\[shell\] phase signedOut" "$scratch/app.log"; then
    shown=1
    break
  fi
  sleep 0.5
done
if [ -z "$shown" ]; then
  echo "startup-order: the app never showed its sign-in screen" >&2
  cat "$scratch/app.log" >&2
  exit 1
fi
# What the screen's first frames draw counts too.
sleep 10
app="$(pgrep -f -- "--callgrind-out-file=$scratch/profile" | head -n1)"
callgrind_control --dump=sign-in "$app" >/dev/null
for _ in $(seq 1 100); do
  ls "$scratch"/profile.* >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 2

# The app's own functions (mangled, as the sections they lie in are named), once each. The
# complete and base objects' constructors and destructors share a section named after the base
# object's. Then each loaded file's compiled unit, named as qmlcachegen names it.
{
  echo "# The app's own functions that run from its start to a new user's sign-in screen, and the"
  echo "# compiled QML units it loads, which its link lays out together. Written by"
  echo "# scripts/startup-order.sh; do not edit."
  # Valgrind names no object for code outside a program's .text section, where the link put
  # the functions of the last list: those count when the app defines them.
  nm --defined-only "$build/bin/Torvane" | awk '{ print $3 }' | LC_ALL=C sort -u >"$scratch/defined"
  callgrind_annotate --threshold=100 "$scratch"/profile.* |
    sed -n "s#.*:\([^ :]*\) \[\($build/bin/Torvane\|???\)\]\$#\1#p" | sed "s/'[0-9]*\$//" |
    grep '^_Z' | LC_ALL=C sort -u | LC_ALL=C comm -12 - "$scratch/defined" |
    sed -e 'p' -e 's/\(C\|D\)[01]\(E\|I\)/\12\2/;t' -e 'd' | LC_ALL=C sort -u
  grep -o 'addLibraryImport: qrc:/qt/qml/[^ ]*\.qml' "$scratch/app.log" | sed 's/^[^/]*qrc://' |
    LC_ALL=C sort -u | while read -r file; do
      unit="$(printf '%s' "$file" | tr -c 'A-Za-z0-9' '_')"
      echo "_ZN21QmlCacheGeneratedCode${#unit}${unit}7qmlDataE"
    done
} >"$out.new"
mv "$out.new" "$out"
echo "startup-order: $(grep -vc '^#' "$out") functions in $out"
