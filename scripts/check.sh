#!/usr/bin/env bash
# The format check, clang-tidy and qmllint on the lines a change adds, with the repo's own
# .clang-format, .clang-tidy and the QML warnings that point at real faults (an unqualified name,
# a missing import, an unknown property). Only changed lines count: a moved or renamed file is no
# change, so the tree's older lines never fall due all at once.
#   scripts/check.sh [format] [tidy] [qml]   # all three unless named
# The change is everything the working tree holds on top of its base: TORVANE_CHECK_BASE when
# set; else, on a branch off main, where it left main (main, or origin/main in a clone that only
# has that); else (main itself, or a clone of one branch) the last commit, HEAD~1. A checkout
# without that much history has nothing to compare and checks nothing, and says so.
# clang-tidy (through clang-tidy's line filter, as clang-tidy-diff does) reads the build's compile commands (TORVANE_BUILD_DIR, build/ by default), so the
# tree must be built first; scripts/test.sh builds and then runs this through ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVANE_BUILD_DIR:-$root/build}"
cd "$root"

checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(format tidy qml)

if ! git rev-parse --git-dir > /dev/null 2>&1; then
  echo "check: not a git checkout, nothing to compare" >&2
  exit 0
fi

base="${TORVANE_CHECK_BASE:-}"
if [ -z "$base" ]; then
  for upstream in main origin/main; do
    if git rev-parse -q --verify "$upstream^{commit}" > /dev/null; then
      fork="$(git merge-base HEAD "$upstream" 2> /dev/null || true)"
      if [ -n "$fork" ] && [ "$fork" != "$(git rev-parse HEAD)" ]; then
        base="$fork"
      fi
      break
    fi
  done
fi
if [ -z "$base" ]; then
  if git rev-parse -q --verify 'HEAD~1^{commit}' > /dev/null; then
    base="$(git rev-parse HEAD~1)"
  else
    echo "check: no earlier commit to compare with, nothing to check" >&2
    exit 0
  fi
fi
echo "check: the lines changed since $(git rev-parse --short "$base")"

# The changes as zero-context hunks, renames found, so that a moved file shows no lines.
changes() {
  git diff -U0 -M --no-color --diff-filter=AMR "$base" -- "$@"
}

failed=0

for check in "${checks[@]}"; do
  case "$check" in
  format)
    out="$(changes '*.cpp' '*.h' | clang-format-diff -p1 -style=file)"
    if [ -n "$out" ]; then
      printf '%s\n' "$out"
      echo "check format: the lines above differ from .clang-format (clang-format-diff -p1 -i fixes them)" >&2
      failed=1
    else
      echo "check format: ok"
    fi
    ;;
  tidy)
    if [ ! -f "$build/compile_commands.json" ]; then
      echo "check tidy: $build/compile_commands.json is missing: configure the build first" >&2
      exit 2
    fi
    # The build compiles its files in batches (one unity file a batch): each batch that holds a
    # changed file is checked whole, and what it finds counts on the changed lines only.
    if changes '*.cpp' '*.h' | python3 "$root/scripts/check-lines.py" tidy "$build" \
      "${TORVANE_CHECK_JOBS:-$(nproc)}" --extra-arg=-Wno-unknown-warning-option \
      --extra-arg=-Wno-unused-command-line-argument; then
      echo "check tidy: ok"
    else
      echo "check tidy: clang-tidy finds the above in the changed lines" >&2
      failed=1
    fi
    ;;
  qml)
    qmllint="$(command -v qmllint || true)"
    [ -z "$qmllint" ] && [ -x /usr/lib/qt6/bin/qmllint ] && qmllint=/usr/lib/qt6/bin/qmllint
    if [ -z "$qmllint" ]; then
      echo "check qml: qmllint is missing (scripts/setup-deps.sh installs qt6-declarative-dev-tools)" >&2
      exit 2
    fi
    # The modules' QML; the tests' QML imports test modules that live in their test programs.
    mapfile -t files < <(git diff --name-only -M --diff-filter=AMR "$base" -- '*.qml' ':(exclude)tests/*')
    if [ ${#files[@]} -eq 0 ]; then
      echo "check qml: ok (no QML changed)"
      continue
    fi
    # Only the three warnings that point at real faults; the rest are taste or noise here.
    # One file at a time: Qt 6.4's qmllint says that a module's import failed only for the first
    # file of a run that imports it, so the files after it would be judged by that failure.
    json="$(mktemp)"
    parts="$(mktemp -d)"
    for i in "${!files[@]}"; do
      "$qmllint" --ignore-settings -I "$build/qml" --json "$parts/$i.json" \
        --alias disable --compiler disable --controls-sanity disable \
        --deferred-property-id disable --deprecated disable --inheritance-cycle disable \
        --multiline-strings disable --multiple-attached-objects disable --plugin disable \
        --required disable --signal disable --type disable --unused-imports disable --with disable \
        --unqualified warning --import warning --property warning \
        "${files[$i]}" > /dev/null 2>&1 || true
    done
    python3 - "$json" "$parts" <<'MERGE'
import glob, json, sys
files = []
for part in sorted(glob.glob(sys.argv[2] + "/*.json")):
    try:
        with open(part) as f:
            files += json.load(f).get("files", [])
    except (OSError, ValueError):
        pass
with open(sys.argv[1], "w") as f:
    json.dump({"files": files}, f)
MERGE
    rm -rf "$parts"
    if changes '*.qml' | python3 "$root/scripts/check-lines.py" qml "$json" "$root"; then
      echo "check qml: ok"
    else
      echo "check qml: qmllint finds the above in the changed lines" >&2
      failed=1
    fi
    rm -f "$json"
    ;;
  *)
    echo "check: unknown check '$check' (format, tidy, qml)" >&2
    exit 2
    ;;
  esac
done
exit "$failed"
