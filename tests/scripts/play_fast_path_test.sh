#!/usr/bin/env bash
# The play command on a tree that is already built: one package query for the whole list, no
# CMake configure when the build folder has the same options, a build step that still runs, and
# every slow step announced; and the game server it started, which outlives its player only while
# others still play at it. The command runs in a copy of its scripts over a small CMake project
# whose "programs" are shell stand-ins, with dpkg-query, apt-get and cmake seen through recording
# wrappers.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
check() {  # check NAME CONDITION-COMMAND...
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failed=1; fi
}
has() { grep -qE -- "$2" "$1"; }
fails() { ! "$@"; }
lacks() { ! grep -qE -- "$2" "$1"; }
count_is() { [ "$(grep -cE -- "$2" "$1")" -eq "$3" ]; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/stubs" "$work/shim"
cp "$top/play.sh" "$tree/"
cp "$top/scripts/install-deps.sh" "$top/scripts/build-steps.sh" "$tree/scripts/"
printf '# the packages of the test\npkg-a pkg-b\npkg-c\n\npkg-a\n' >"$tree/scripts/packages.txt"

# The programs: the server and the web site announce themselves and wait to be ended, the hall
# notes how it was started and returns at once, as when the client was closed.
printf '#!/bin/sh\necho "listening on 127.0.0.1:$2"\nexec sleep 600\n' >"$tree/stubs/pxqd-server"
printf '#!/bin/sh\necho "pxqd-web: serving pages at http://127.0.0.1:1/"\nexec sleep 600\n' >"$tree/stubs/pxqd-web"
printf '#!/bin/sh\necho "hall $*" >>"$CALLS"\n' >"$tree/stubs/pxqd-hall"
for p in pxqd pxqd-replay gamedata; do printf '#!/bin/sh\n' >"$tree/stubs/$p"; done
chmod +x "$tree/stubs/"*
cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(fake NONE)
foreach(p IN ITEMS pxqd-server pxqd-hall pxqd-replay pxqd-web gamedata pxqd)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${p}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/stubs/${p} ${CMAKE_BINARY_DIR}/bin/${p}
    DEPENDS ${CMAKE_SOURCE_DIR}/stubs/${p})
  add_custom_target(${p} ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/${p})
endforeach()
EOF

# Recording wrappers: dpkg-query reports every package installed except those named in
# $work/missing; apt-get and sudo only record; cmake records and runs the real one.
real_cmake=$(command -v cmake)
cat >"$work/shim/dpkg-query" <<'EOF'
#!/bin/sh
names=""
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  names="$names $a"
  grep -qx "$a" "$MISSING" 2>/dev/null && continue
  echo "$a install ok installed"
done
echo "dpkg-query$names" >>"$CALLS"
EOF
# apt-get talks as much as the real one, and fails when $work/apt-fails exists.
cat >"$work/shim/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
for i in 1 2 3 4 5; do echo "Selecting previously unselected package pkg-$i."; done
if [ -e "$APT_FAILS" ]; then echo "E: Unable to locate package pkg-c" >&2; exit 100; fi
EOF
printf '#!/bin/sh\necho "sudo" >>"$CALLS"\nexec "$@"\n' >"$work/shim/sudo"
printf '#!/bin/sh\necho "cmake $*" >>"$CALLS"\nexec "%s" "$@"\n' "$real_cmake" >"$work/shim/cmake"
chmod +x "$work/shim/"*

export CALLS=$work/calls MISSING=$work/missing APT_FAILS=$work/apt-fails
export PATH=$work/shim:$PATH XDG_DATA_HOME=$work/data
unset DISPLAY WAYLAND_DISPLAY CMAKE_BUILD_PARALLEL_LEVEL
play() {  # play NAME [VAR=value ...]: one play of a hand without a window; output in $work/NAME
  local name=$1; shift
  : >"$CALLS"
  env "$@" "$tree/play.sh" --headless 1 --port 1 >"$work/$name" 2>&1
  local rc=$?
  cp "$CALLS" "$work/$name.calls"
  return $rc
}

check "a first play configures, builds and starts the hall" play first
check "a first play says it configures" has "$work/first" 'play:.*configuring build'
check "a first play says how many steps it builds" has "$work/first" 'play:.*building build: 6 steps'
check "a first play configures once" count_is "$work/first.calls" '^cmake .*-S \. -B build' 1
check "the hall is given the client" has "$work/first.calls" '^hall .*--client .*/build/bin/pxqd'

check "a play on a current build starts the hall" play second
check "one package query for the whole list" count_is "$work/second.calls" '^dpkg-query ' 1
check "the query names every package once" has "$work/second.calls" '^dpkg-query pkg-a pkg-b pkg-c$'
check "no configure when the options are the same" lacks "$work/second.calls" '^cmake .*-S '
check "the build step still runs" has "$work/second.calls" '^cmake --build build '
check "a current build announces no steps" lacks "$work/second" 'building|configuring|installing'
check "the build uses every core" has "$work/second.calls" "^cmake --build build -j $(nproc) "
check "no package is installed" lacks "$work/second.calls" 'apt-get'

touch "$tree/stubs/pxqd-server"
play changed CMAKE_BUILD_PARALLEL_LEVEL=3
check "a changed program is built again without a configure" lacks "$work/changed.calls" '^cmake .*-S '
check "its one step is announced" has "$work/changed" 'play:.*building build: 1 step$'
check "the build honours CMAKE_BUILD_PARALLEL_LEVEL" has "$work/changed.calls" '^cmake --build build -j 3 '

# A changed CMakeLists.txt: the build files are made again before the steps are counted.
echo '# changed' >>"$tree/CMakeLists.txt"
touch "$tree/stubs/pxqd-web" "$tree/stubs/pxqd-hall"
play changed-lists
check "changed CMake files are announced" has "$work/changed-lists" 'play:.*configuring build again'
check "the steps after them are counted" has "$work/changed-lists" 'play:.*building build: 2 steps$'
"$real_cmake" -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
play other-options
check "a build folder with other options is configured again" has "$work/other-options.calls" '^cmake .*-S \. -B build .*-DCMAKE_BUILD_TYPE=Release'

echo pkg-c >"$MISSING"
play missing-package
check "only the missing package is installed" has "$work/missing-package.calls" '^apt-get .*install .*--no-install-recommends pkg-c$'
install_log=$work/data/pxqd/logs/install-deps.log
check "installing is announced with its log" has "$work/missing-package" "installing packages: pkg-c \(the package manager's output goes to $install_log\)$"
check "the package manager's output is not shown" lacks "$work/missing-package" 'Selecting previously'
check "it is in the log" has "$install_log" 'Selecting previously unselected package pkg-5'

touch "$work/apt-fails"
check "a failed install ends the play with an error" fails play failed-install
check "a failed install stops the play" lacks "$work/failed-install.calls" '^hall '
check "a failed install shows the log's end" has "$work/failed-install" 'E: Unable to locate package pkg-c'
check "and says where the log is" has "$work/failed-install" "installing the packages failed; the end of $install_log:"
rm -f "$work/apt-fails"

# The server the play started, once its player has left: it ends at once when nobody else is at a
# table; while others still play at it, the play says so and waits for it, and an interrupted
# play says that it stops the others' server. The stand-in server ends on the play's request
# (SIGUSR1) unless $OTHERS exists; then it ends by itself once $RELEASE exists.
cat >"$tree/stubs/pxqd-server" <<'EOF2'
#!/bin/sh
echo "listening on 127.0.0.1:$2"
trap 'echo "server term" >>"$CALLS"; exit 0' TERM
trap 'echo "server usr1" >>"$CALLS"; [ -e "$OTHERS" ] || exit 0; asked=1' USR1
while :; do
  if [ -n "${asked:-}" ] && [ -e "$RELEASE" ]; then echo "server done" >>"$CALLS"; exit 0; fi
  sleep 0.1
done
EOF2
export OTHERS=$work/others RELEASE=$work/release
# waits_for FILE PATTERN: until the file holds a line of the pattern (at most about a minute).
waits_for() {
  for _ in $(seq 600); do grep -qE -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
play alone
check "the play asks its server to end once nobody is at a table" has "$work/alone.calls" '^server usr1$'
check "a server nobody else plays at ends without being stopped" lacks "$work/alone.calls" '^server term$'
check "nobody else: nothing is said of other players" lacks "$work/alone" 'other players'

touch "$OTHERS"
: >"$CALLS"
"$tree/play.sh" --headless 1 --port 1 >"$work/others-out" 2>&1 &
others_play=$!
check "a server others play at: the play says it keeps running" waits_for "$work/others-out" 'other players are still at a table'
check "the play has not ended meanwhile" kill -0 "$others_play"
touch "$RELEASE"
wait "$others_play"
check "the play ends once the others have left" [ $? -eq 0 ]
check "the server ended by itself" has "$CALLS" '^server done$'
check "the others' server was not stopped" lacks "$CALLS" '^server term$'
check "the play's last line comes after" has "$work/others-out" 'play:.*the game has ended'
rm -f "$RELEASE"

: >"$CALLS"
"$tree/play.sh" --headless 1 --port 1 >"$work/stopped-out" 2>&1 &
stopped_play=$!
check "an interrupted wait: the play said it keeps running" waits_for "$work/stopped-out" 'other players are still at a table'
kill -TERM "$stopped_play"
wait "$stopped_play"
check "an interrupted play says that it stops the others' server" has "$work/stopped-out" 'stopping the game server that other players are still playing at'
check "and stops it" has "$CALLS" '^server term$'
rm -f "$OTHERS"

[ "$failed" -eq 0 ] || { for f in "$work"/*.calls "$work"/missing-package "$work"/failed-install "$work"/changed "$work"/*-out; do echo "--- $f"; cat "$f"; done; }
exit "$failed"
