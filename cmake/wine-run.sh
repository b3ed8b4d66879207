#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM.exe ARG...
# The prefix lives in the build folder and is made on first use, under a
# lock, so that tests started side by side do not all make it at once.
# "wine-run.sh PREFIX --start" makes it and keeps its server running until
# "wine-run.sh PREFIX --stop": one server for the whole test run.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No .NET or HTML engine: console programs need neither, and Wine would
# otherwise offer to download them while it makes the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

make_prefix() {
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot.exe -i' sh "$wine"
}

case "${1:-}" in
  --start)
    make_prefix
    exec "$server" -p ;;
  --stop)
    exec "$server" -k ;;
esac
[ -f "$prefix/system.reg" ] || make_prefix
exec "$wine" "$@"
