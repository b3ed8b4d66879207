#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not
# installed yet: as root, or through sudo when not run as root (a minimal
# Debian has no sudo; then run the script as root). The package lists are
# fetched first, since a fresh system has none.
# Usage: bash tests/install_packages.sh PACKAGE...
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "missing packages: ${missing[*]}" >&2
    echo "run this as root, or install sudo, or install them with apt-get as root" >&2
    exit 1
  fi
  sudo=(sudo)
fi
# env passes the setting through sudo, which would drop it from the environment.
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
