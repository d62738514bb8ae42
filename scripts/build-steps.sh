# The configure and build steps that play.sh, test.sh and the fuzz script share; sourced, not run.
# A build folder already configured with the same options is not configured again (the build
# itself re-runs CMake when a CMakeLists.txt changed), and every slow step says what it does
# before it starts. The caller defines say() for those lines and runs from the checkout's top.

# build_jobs: the parallel jobs of a build, CMAKE_BUILD_PARALLEL_LEVEL when it is set, else every
# core this process may run on (nproc honours taskset and cgroup limits).
build_jobs() {
  if [[ ${CMAKE_BUILD_PARALLEL_LEVEL:-} =~ ^[1-9][0-9]*$ ]]; then
    echo "$CMAKE_BUILD_PARALLEL_LEVEL"
  else
    nproc
  fi
}

# compiler_cache: when ccache is there, sets the array `launcher` to the CMake options that compile
# through it, and exports its settings: the cache in the user's cache folder; paths hashed relative
# to the checkout, so that a fresh clone elsewhere reuses what an earlier build compiled (debug
# information names the build folder, which is then not hashed either); and the leniencies that
# let it cache the files compiled with the tests' precompiled header, which the same build makes
# just before them. Without ccache `launcher` is empty.
compiler_cache() {
  launcher=()
  command -v ccache >/dev/null 2>&1 || return 0
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
}

# build_configured_alike DIR [-DNAME[:TYPE]=VALUE ...]: true when DIR holds a Ninja build whose
# cache has every one of these values. Any other argument cannot be compared and counts as a
# difference.
build_configured_alike() {
  local dir=$1; shift
  [ -f "$dir/CMakeCache.txt" ] && [ -f "$dir/build.ninja" ] || return 1
  local wanted=() arg
  for arg in CMAKE_GENERATOR=Ninja "$@"; do
    case "$arg" in
      -D*=*) arg=${arg#-D} ;;
      CMAKE_GENERATOR=Ninja) ;;
      *) return 1 ;;
    esac
    wanted+=("$arg")
  done
  # A cache line is NAME:TYPE=VALUE; the type given on the command line (or none) does not matter.
  awk -v wanted="$(printf '%s\n' "${wanted[@]}")" '
    BEGIN { n = split(wanted, list, "\n"); for (i = 1; i <= n; i++) if (list[i] != "") {
              eq = index(list[i], "="); name = substr(list[i], 1, eq - 1); sub(/:.*/, "", name)
              want[name] = substr(list[i], eq + 1); left++ } }
    /^[A-Za-z_][A-Za-z0-9_.+-]*:[A-Z]+=/ {
      eq = index($0, "="); name = substr($0, 1, eq - 1); sub(/:.*/, "", name)
      if ((name in want) && !(name in seen)) { seen[name] = 1; if (want[name] == substr($0, eq + 1)) left-- } }
    END { exit left != 0 }' "$dir/CMakeCache.txt"
}

# configure_build DIR [-D options ...]: configures DIR with Ninja unless it is configured alike.
# CMake's own lines go to DIR/configure.log, and are shown when it fails.
configure_build() {
  local dir=$1; shift
  build_configured_alike "$dir" "$@" && return 0
  say "configuring $dir"
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    return 1
  fi
}

# build_steps DIR [TARGET ...]: builds the targets (all without any), first saying how many
# steps there are to run; a build with nothing to do says nothing and is over in a moment.
build_steps() {
  local dir=$1; shift
  local plan steps
  plan=$(NINJA_STATUS="[%f/%t] " ninja -C "$dir" -n "$@" 2>/dev/null || true)
  # A dry run does not regenerate the build files after a CMakeLists.txt changed; that is done
  # first here, so that the count is the real one.
  if grep -q 'Re-running CMake' <<<"$plan"; then
    say "configuring $dir again (its CMake files changed)"
    if ! ninja -C "$dir" build.ninja >"$dir/configure.log" 2>&1; then
      cat "$dir/configure.log" >&2
      return 1
    fi
    plan=$(NINJA_STATUS="[%f/%t] " ninja -C "$dir" -n "$@" 2>/dev/null || true)
  fi
  steps=$(grep -c '^\[' <<<"$plan" || true)
  case "$steps" in
    0) ;;
    1) say "building $dir: 1 step" ;;
    *) say "building $dir: $steps steps" ;;
  esac
  local target_args=()
  [ $# -eq 0 ] || target_args=(--target "$@")
  cmake --build "$dir" -j "$(build_jobs)" "${target_args[@]}"
}
