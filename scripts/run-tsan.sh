#!/usr/bin/env bash
# Builds the test programs whose code runs on several threads with ThreadSanitizer in
# build-tsan/ (-DPXQD_SANITIZE=thread, which takes the plain path where the tree otherwise picks
# a processor's kind of code while loading) and runs their tests with ctest. A data race, a
# lock-order inversion or any other report of the sanitizer fails the test it happened in, and
# so the script. ./test.sh does not run it: the build and the slowed-down tests take longer than
# the test command may.
#   scripts/run-tsan.sh                     every threaded test program
#   scripts/run-tsan.sh net_tests           only these
#   TSAN_JOBS=2 scripts/run-tsan.sh         fewer build and test jobs (3 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

jobs=${TSAN_JOBS:-3}
if [ $# -gt 0 ]; then
  programs=("$@")
else
  # The network library and its connection, the platform's threads, queues, sockets and child
  # processes, the SDL display's thread (under Xvfb, skipped without it), the hall link's serving
  # threads and the processes it reaches, and the framework with
  # its communication thread and wait dialog; the test server with its connections' threads and
  # tables, and the hall stand-in with its window thread.
  programs=(net_tests net_connection_tests
            platform_kernel_tests platform_user_tests platform_winsock_tests platform_process_tests
            platform_display_sdl_tests platform_hall_tests
            framework_tests framework_connection_tests framework_process_tests framework_pane_tests
            framework_bank_tests
            testbed_server_tests testbed_table_game_tests testbed_table_tests testbed_hall_tests)
fi

# shellcheck source=scripts/build-steps.sh
. scripts/build-steps.sh
compiler_cache
cmake -S . -B build-tsan -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Debug -DPXQD_SANITIZE=thread \
  -DPXQD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target "${programs[@]}"

# The numbers of the tests that these programs hold, for ctest's -I.
numbers=$(ctest --test-dir build-tsan --show-only=json-v1 | python3 -c '
import json, os, sys
wanted = set(sys.argv[1:])
tests = json.load(sys.stdin)["tests"]
print(",".join(str(i + 1) for i, t in enumerate(tests)
               if t.get("command") and os.path.basename(t["command"][0]) in wanted))
' "${programs[@]}")
[ -n "$numbers" ] || { echo "no tests found for ${programs[*]}" >&2; exit 1; }

# halt_on_error makes the first report end the test program with a failure; the reports go to
# the test's output, which ctest shows for a failed test.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 history_size=4}
ctest --test-dir build-tsan -j "$jobs" --output-on-failure --timeout 600 -I "0,0,0,$numbers"
echo "ThreadSanitizer runs passed"
