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

source bench/common.sh
bench_start input-list "$@"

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
time_commands "$runs" "${commands[@]}"

echo "measuring memory ..." >&2

echo
echo "Machine: $(machine);" \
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
    mem=$(peak_kib pipe "xargs -0 cat <list0" $vantrel - out.ps "${name#cat, one }")
  else
    mem=$(peak_kib $command)
  fi
  time_row "$name" "$t" "$base" "$mem"
done
echo
echo "Target: /B within 2 times the piped run of the same text."
