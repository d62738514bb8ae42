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
echo "installing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
