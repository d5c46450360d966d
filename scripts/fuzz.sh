#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on
# every library) into build-fuzz/ and runs them.
#
#   scripts/fuzz.sh [--time SECONDS] [--jobs N] [--merge] [TARGET...]
#
# Each target runs for --time seconds (600 by default), at most --jobs targets at once (2 by
# default). New inputs go to build-fuzz/corpus/<target>, seeded from the target's corpus in the
# repo; crashes, leaks and time-outs go to build-fuzz/findings/<target>/. --merge then folds
# what was found into the repo's corpus, minimised (libFuzzer's -merge=1), so that the replay
# under ctest covers it. A summary line per target gives its executions and findings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds=600
jobs=2
merge=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --merge) merge=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

bash "$root/scripts/setup-deps.sh" fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORVANE_FUZZ=ON -DTORVANE_BUILD_TESTS=OFF -DTORVANE_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --target torvane_fuzzers

declare -A corpus
while read -r name folder; do
  [ -n "$name" ] && corpus[$name]="$folder"
done < "$build/fuzz-targets.txt"
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(printf '%s\n' "${!corpus[@]}" | sort)
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local name="$1" repo="${corpus[$1]}"
  local work="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$work" "$findings" "$build/logs" "$repo"
  # -fork keeps going after a finding, so one run reports every distinct crash it meets.
  "$build/fuzz/$name" "$work" "$repo" -max_total_time="$seconds" -print_final_stats=1 \
    -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" > "$log" 2>&1 || true
  # The last progress line of the fork mode counts every execution of every job.
  local execs found
  execs=$({ grep -o '^#[0-9]*' "$log" || true; } | tail -1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz: $name ran ${seconds}s, ${execs:-0} executions, $found findings ($findings)"
  if [ "$merge" = 1 ]; then
    local merged="$build/merged/$name"
    rm -rf "$merged" && mkdir -p "$merged"
    "$build/fuzz/$name" -merge=1 "$merged" "$repo" "$work" >> "$log" 2>&1
    rm -f "$repo"/* && cp "$merged"/* "$repo"/
    echo "fuzz: $name corpus now $(ls "$repo" | wc -l) files"
  fi
}

running=0
for name in "${targets[@]}"; do
  if [ -z "${corpus[$name]:-}" ]; then
    echo "fuzz: no target $name (have: ${!corpus[*]})" >&2
    exit 2
  fi
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
