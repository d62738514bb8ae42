#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs each over its committed
# corpus in fuzz/corpus/<name>/, then for a bounded number of extra mutations with a fixed seed.
# New inputs go to a temporary folder, never into the committed corpus. A crash, a leak or a
# sanitizer report fails the script and leaves the input in build-fuzz/artifacts/.
#   scripts/run-fuzz-corpus.sh            every target
#   FUZZ_RUNS=20000 scripts/run-fuzz-corpus.sh png bmp
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

say() { printf '\033[1mfuzz:\033[0m %s\n' "$*"; }
# shellcheck source=scripts/build-steps.sh
. scripts/build-steps.sh

runs=${FUZZ_RUNS:-2000}
seed=${FUZZ_SEED:-1}
seconds=${FUZZ_SECONDS:-30}

compiler_cache
# Only the fuzz targets and the libraries they link are built, with as many jobs as the tests'
# build (build_jobs: the cores this process may use).
# They are optimised at -O1 with line tables only: enough for libFuzzer's speed and for the
# sanitizers' reports to name files and lines, at four fifths of the compile time of -O2 -g.
flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang CXX=clang++ configure_build build-fuzz "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" -DPXQD_FUZZ=ON -DPXQD_TESTS=OFF -DPXQD_BENCH=OFF
build_steps build-fuzz fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ls fuzz/corpus)
fi
mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/fuzz/lsan.supp}
for name in "${targets[@]}"; do
  binary=build-fuzz/fuzz/fuzz_$name
  corpus=fuzz/corpus/$name
  [ -x "$binary" ] || { echo "no fuzz target for $name" >&2; exit 1; }
  scratch=$(mktemp -d)
  echo "fuzz_$name: $(ls "$corpus" | wc -l) corpus files, $runs mutations, seed $seed"
  "$binary" -runs=0 -artifact_prefix=build-fuzz/artifacts/ "$corpus" 2>build-fuzz/fuzz_$name.log ||
    { cat build-fuzz/fuzz_$name.log >&2; rm -rf "$scratch"; exit 1; }
  "$binary" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=4096 -malloc_limit_mb=2048 -artifact_prefix=build-fuzz/artifacts/ \
    "$scratch" "$corpus" 2>>build-fuzz/fuzz_$name.log ||
    { tail -n 60 build-fuzz/fuzz_$name.log >&2; rm -rf "$scratch"; exit 1; }
  rm -rf "$scratch"
done
echo "fuzz corpus runs passed"
