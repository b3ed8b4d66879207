#!/bin/sh
# Makes the Debian packages from a build folder and checks them with
# lintian: any error or warning fails.
# Usage: lintian_check.sh CPACK BUILD-DIR
set -eu
cpack=$1
build=$2
command -v lintian >/dev/null || { echo "lintian is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
set -- "$out"/*.deb
[ "$#" -eq 2 ] || { echo "expected 2 packages, found: $*" >&2; exit 1; }
lintian --fail-on error,warning --display-info "$@"
