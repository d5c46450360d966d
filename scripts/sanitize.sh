#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer
# into build-sanitize/ and runs every test there. Any report fails the test that caused it.
# Arguments go to ctest (for example -R runtime). TORVANE_JOBS caps the parallel compiles and
# tests (every core by default).
#
# The only suppressions are for third-party libraries, each explained in
# scripts/sanitizers/*.supp; our own code gets none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
bash "$root/scripts/setup-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  # -O1 with line tables only: reports keep their file and line, and the build takes half the
  # time that -O2 with full debug information takes.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DTORVANE_SANITIZERS="address;undefined" -DTORVANE_BUILD_BENCHMARKS=OFF
fi
jobs="${TORVANE_JOBS:-$(nproc)}"
cmake --build "$build" --parallel "$jobs"

supp="$root/scripts/sanitizers"
# detect_stack_use_after_return stays off: coroutine frames live on the heap, and the fake stack
# it needs makes the Node and Chromium peers' time-outs in the tests much more likely.
export ASAN_OPTIONS="suppressions=$supp/asan.supp:detect_leaks=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
