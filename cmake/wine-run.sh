#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM.exe ARG...
# The prefix lives where PREFIX says (the build folder) and is made on
# first use. One wineserver serves every run; it stays for a minute after
# the last program, or until "wine-run.sh PREFIX --stop". "--start" only
# makes the prefix and starts the server.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No .NET or HTML engine: console programs need neither, and Wine would
# otherwise offer to download them while it makes the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

# Under a lock, so that tests started side by side make one prefix and
# one server. The server holds "$prefix.server" locked while it runs. Its
# session (services.exe and the rest) starts from a wineboot that has none
# of the caller's pipes: started from a test's program instead, it would
# inherit the test's output and the test runner would wait for it forever.
start() {
  mkdir -p "$(dirname "$prefix")"
  flock -o "$prefix.lock" sh -c '
    wine=$1 server=$2 lock=$3
    flock -n "$lock" true || exit 0
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot.exe -i
      "$server" -k || true
    fi
    setsid flock "$lock" "$server" -f -p60 &
    "$wine" wineboot.exe
  ' sh "$wine" "$server" "$prefix.server" </dev/null >/dev/null 2>&1
}

case "${1:-}" in
  --start)
    start
    exit 0 ;;
  --stop)
    "$server" -k 2>/dev/null || true
    exit 0 ;;
esac
flock -n "$prefix.server" true 2>/dev/null && start
exec "$wine" "$@"
