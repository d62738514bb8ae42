#!/usr/bin/env bash
# The play command's own command line, answered before anything is installed or built: --help
# prints the usage on the standard output and succeeds; an option without its value and an unknown
# option say what is wrong, show the usage on the error output and fail with status 2.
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
empty() { [ ! -s "$1" ]; }
status_is() { [ "$(cat "$1")" -eq "$2" ]; }

# The script runs alone in a folder of its own: anything past its command line would fail there.
cp "$top/play.sh" "$work/"
run() {  # run NAME ARGS...: out, err and status in $work/NAME.{out,err,status}
  local name=$1; shift
  "$work/play.sh" "$@" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
}

for help in --help -h; do
  run "help$help" "$help"
  check "$help succeeds" status_is "$work/help$help.status" 0
  check "$help prints the synopsis" has "$work/help$help.out" '^  \./play\.sh \[--player NAME\]'
  check "$help names every option" has "$work/help$help.out" '^  --min-hands N '
  check "$help writes nothing on the error output" empty "$work/help$help.err"
done

for option in --player --server --port --web-port --proxy --headless --wall --chair --min-hands; do
  run "bare$option" --chair 1 "$option"
  check "$option without its value fails" status_is "$work/bare$option.status" 2
  check "$option without its value says so" has "$work/bare$option.err" "^play: $option needs a value$"
  check "$option without its value shows the usage" has "$work/bare$option.err" '^  \./play\.sh '
done

run unknown --colour
check "an unknown option fails" status_is "$work/unknown.status" 2
check "an unknown option is named" has "$work/unknown.err" '^play: unknown option --colour$'

[ "$failed" -eq 0 ] || { for f in "$work"/*.out "$work"/*.err; do echo "--- $f"; cat "$f"; done; }
exit "$failed"
