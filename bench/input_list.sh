#!/usr/bin/env bash
# Measures a job of many inputs (/B) against the same text piped into one
# run: 1,000 small files (the first C headers under /usr/include, cut to
# 8 KB at most) printed by `vantrel list out.ps /B` and with a header
# (/H, which reads every file twice), against `cat` of the same files
# into `vantrel - out.ps /D` (and /H, which keeps the stream in a
# temporary file). Prints a Markdown table of medians, their ratios to the
# piped run, and the peak resident memory of vantrel in each.
# Installs what it needs (Debian packages), builds Release, makes the
# files in a temporary folder and removes it at the end.
#
# Usage: bash bench/input_list.sh [--quick] [WORK_PARENT]
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
parent=${TMPDIR:-/tmp}
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) parent=$arg ;;
  esac
done

packages=(cmake ninja-build g++ libpaper-dev hyperfine jq time)
bash tests/install_packages.sh "${packages[@]}"

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" >/dev/null
vantrel=$PWD/$build/vantrel

work=$(mktemp -d "$parent/vantrel-input-list-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

files=1000
mkdir texts
find /usr/include -type f -name '*.h' -size -64k -print0 | LC_ALL=C sort -z >headers0
n=0
while IFS= read -r -d '' header && ((n < files)); do
  n=$((n + 1))
  # A blank in every name, as a list of inputs may have them.
  head -c 8192 "$header" | tr -d '\r\032' >"texts/$(basename "$header" .h) $n.h"
done <headers0
find texts -type f | LC_ALL=C sort >list
count=$(wc -l <list)
tr '\n' '\0' <list >list0

export PAPERSIZE=a4
unset VANTREL
if ((quick)); then runs=5; else runs=15; fi
commands=(
  "cat, one /D::xargs -0 cat <list0 | $vantrel - out.ps /D"
  "/B::$vantrel list out.ps /B"
  "cat, one /H::xargs -0 cat <list0 | $vantrel - out.ps /H"
  "/B /H::$vantrel list out.ps /B /H"
)
args=()
for entry in "${commands[@]}"; do args+=(-n "${entry%%::*}" "${entry#*::}"); done
echo "timing ..." >&2
hyperfine -w 2 -r "$runs" --export-json times.json "${args[@]}" >/dev/null 2>&1

# Peak resident memory of vantrel in KiB, the median of five runs.
peak_kib() {
  local values=() i
  for ((i = 0; i < 5; i++)); do
    if [ "$1" = pipe ]; then
      values+=("$( (xargs -0 cat <list0 | /usr/bin/time -v "${@:2}" >/dev/null) 2>&1 |
        awk -F': ' '/Maximum resident set size/ {print $2}')")
    else
      values+=("$(/usr/bin/time -v "$@" 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ {print $2}')")
    fi
  done
  printf '%s\n' "${values[@]}" | sort -n | sed -n 3p
}
echo "measuring memory ..." >&2

median() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .median' times.json; }
echo
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores;" \
  "medians of $runs runs on $count files, $(du -sk texts | cut -f1) KiB, A4."
echo
echo "| Job | Time | Ratio to the piped run | Peak memory |"
echo "|---|---:|---:|---:|"
for entry in "${commands[@]}"; do
  name=${entry%%::*}
  command=${entry#*::}
  t=$(median "$name")
  if [[ $name == cat* ]]; then
    base=$t
    mem=$(peak_kib pipe $vantrel - out.ps "${name#cat, one }")
  else
    mem=$(peak_kib $command)
  fi
  awk -v n="$name" -v t="$t" -v c="$base" -v m="$mem" \
    'BEGIN { printf "| %s | %.1f ms | %.2f | %s KiB |\n", n, t * 1000, t / c, m }'
done
echo
echo "Target: /B within 2 times the piped run of the same text."
