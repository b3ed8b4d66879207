#!/bin/sh
# What CUPS's pstops takes for the CUPS filter's job of a text, against
# enscript's job of the same text (enscript only makes that job).
#   sh bench/cups_pstops.sh ROOT TEXT PPD
# ROOT is an unpacked install (the packages' tree). Prints the best of
# three runs of each, in seconds.
set -eu
root=$1 text=$2 ppd=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PPD=$ppd "$root/usr/lib/cups/filter/vantreltops" 1 user title 1 "" "$text" \
  >"$work/vantrel.ps" 2>/dev/null
enscript -q -M Letter -p "$work/enscript.ps" "$text"
for job in vantrel enscript; do
  best=
  for run in 1 2 3; do
    start=$(date +%s.%N)
    PPD=$ppd /usr/lib/cups/filter/pstops 1 user title 1 "" "$work/$job.ps" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  pages=$(grep -ac '^%%Page:' "$work/$job.ps")
  printf '%-9s %6.2f s for %s pages\n' "$job" "$best" "$pages"
done
