#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the game need and that are missing.
# Usage: scripts/install-deps.sh   (as root, or with sudo available)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
# One query for the whole list: a package dpkg has never heard of is simply not in its answer
# (and makes it exit non-zero), and a package may be listed once per architecture.
declare -A installed=()
while read -r name want ok state; do
  [ "$want $ok $state" != "install ok installed" ] || installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# The package manager's hundreds of lines go to a log of their own: the terminal gets one line
# saying what is installed and where that log is, and the log's end when the installing failed.
logs=${XDG_DATA_HOME:-$HOME/.local/share}/pxqd/logs
mkdir -p "$logs"
log=$logs/install-deps.log
echo "installing packages: ${missing[*]} (the package manager's output goes to $log)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! { $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "installing the packages failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
