#!/usr/bin/env bash
# A configured build tree: Ninja's dry run of its build files finds nothing to regenerate, so that
# play.sh and test.sh can tell a current tree from one to configure and count the steps to build.
#   configured_tree_test.sh NINJA BUILD-DIR
set -u
ninja=$1 dir=$2
if ! plan=$("$ninja" -C "$dir" -n build.ninja 2>&1); then
  echo "$plan"
  exit 1
fi
echo "$plan"
if grep -q 'Re-running CMake' <<<"$plan"; then
  echo "FAIL the dry run of a configured tree runs CMake again (a glob checked at build time?)"
  exit 1
fi
echo "ok   the build files of $dir are current"
