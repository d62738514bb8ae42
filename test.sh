#!/usr/bin/env bash
# The test command: installs what is missing, then makes one build, build-asan/, with
# AddressSanitizer and UndefinedBehaviorSanitizer, in which it runs every test with ctest (the
# fuzz targets' corpora among them, replayed through a plain driver), and then a short soak run
# (scripts/soak.sh, with four headless clients) of that build's programs. The benchmarks are
# built there too, so that they keep compiling; they are measured in the Release build only.
# Exits non-zero when anything fails.
#   ./test.sh                      everything
#   PXQD_NO_SANITIZE=1 ./test.sh   the same in the Release build, build/ (what play.sh runs)
# Mutating new fuzz inputs with libFuzzer needs a clang build of its own:
# scripts/run-fuzz-corpus.sh, which CI runs after this.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"

say() { printf '\033[1mtest:\033[0m %s\n' "$*"; }

scripts/install-deps.sh
# shellcheck source=scripts/build-steps.sh
. scripts/build-steps.sh

jobs=$(build_jobs)
compiler_cache
[ ${#launcher[@]} -eq 0 ] || ccache --max-size=5G >/dev/null 2>&1 || true

if [ -z "${PXQD_NO_SANITIZE:-}" ]; then
  dir=build-asan
  # Line tables are all the sanitizers' reports need to name files and lines; full debug
  # information would make the build half as long again.
  options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DPXQD_SANITIZE=ON)
  # A stack frame that has returned is poisoned too, so that a reader of another thread's data
  # that outlived its function is caught; it costs the tests no time to speak of.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
else
  dir=build
  options=(-DCMAKE_BUILD_TYPE=Release)
fi
configure_build "$dir" "${options[@]}" -DPXQD_TESTS=ON -DPXQD_BENCH=ON "${launcher[@]}"
build_steps "$dir"
say "running the tests of $dir"
ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error
# A short long run: fifty hands of the computer players' table, then four headless clients play
# a few hands at the server's table with its faults on and its restart halfway, their clocks 20
# times as fast; crashes, hangs and tables that differ from the server's fail it.
say "running a short soak of $dir"
rm -rf "$dir/soak"
scripts/soak.sh --hands 50 --client-hands 4 --clock-scale 20 --seed 20 --no-build --build "$dir" --out "$dir/soak"
echo "all tests passed"
