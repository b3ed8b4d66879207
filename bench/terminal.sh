#!/usr/bin/env bash
# Measures terminal text: /D on a text with an SGR sequence on every line
# (a colour at its start, the reset at its end, as a coloured log has
# them) against /D on the same text without them; and what a coloured
# listing costs Ghostscript (CPU time on its nullpage device, gs started
# and ended included) against the same listing without escapes: C headers
# highlighted by pygmentize -f terminal256 where it is installed, else
# with a colour on each line. Prints a Markdown table of medians.
# Installs what it needs (Debian packages), builds Release, makes the
# inputs in a temporary folder and removes it at the end.
#
# Usage: bash bench/terminal.sh [--quick] [WORK_PARENT]
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common.sh
bench_packages=(ghostscript)
bench_start terminal "$@"

text_size=$((quick ? 10000000 : 100000000))
runs=10  # as many of the short 10 MB runs, whose ratio is the noisier
header_text "$text_size" text.txt '\r\032\033\010'
# The same lines, each in one of six colours and reset at its end.
colour_lines() { perl -pe 'BEGIN { $n = 0 } chomp; $_ = "\e[3" . (1 + $n++ % 6) . "m$_\e[0m\n"' "$1"; }
colour_lines text.txt >coloured.txt

time_commands "$runs" "plain::$vantrel text.txt out.ps /D" "coloured::$vantrel coloured.txt out.ps /D"
plain=$(median plain)
coloured=$(median coloured)

# The listing: about 600 KB of C headers, repeated so that the job, not
# gs's start, takes most of the time.
: >listing.c
for path in /usr/include/linux/*.h; do
  cat "$path" >>listing.c
  [ "$(stat -c %s listing.c)" -ge 600000 ] && break
done
tr -d '\r\032\033\010' <listing.c >listing.txt
if command -v pygmentize >/dev/null; then
  highlighter="pygmentize -f terminal256"
  pygmentize -f terminal256 -l c listing.txt >highlighted.txt
else
  highlighter="a colour on each line"
  colour_lines listing.txt >highlighted.txt
fi
"$vantrel" listing.txt listing.ps /D M=a4 >/dev/null 2>&1
"$vantrel" highlighted.txt highlighted.ps /D M=a4 >/dev/null 2>&1
gs_cpu() {
  /usr/bin/time -f '%U %S' gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -sPAPERSIZE=a4 \
    "$1" 2>&1 >/dev/null | tail -1 | awk '{ print $1 + $2 }'
}
gs_runs=$((quick ? 3 : 7))
plain_gs=()
styled_gs=()
for _ in $(seq "$gs_runs"); do  # round-robin: a busy machine slows both alike
  plain_gs+=("$(gs_cpu listing.ps)")
  styled_gs+=("$(gs_cpu highlighted.ps)")
done
middle() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
plain_gs_median=$(middle "${plain_gs[@]}")
styled_gs_median=$(middle "${styled_gs[@]}")
sequences=$(grep -o $'\e\\[[0-9;]*m' highlighted.txt | wc -l)

echo "| Job | Median | Ratio |"
echo "|---|---:|---:|"
printf '| /D, %d MB without escapes | %.3f s | 1.00 |\n' $((text_size / 1000000)) "$plain"
printf '| /D, the same with an SGR colour and reset on every line | %.3f s | %.2f |\n' \
  "$coloured" "$(echo "$coloured / $plain" | bc -l)"
printf '| gs nullpage, the listing (%d KB) without escapes | %.3f s | 1.00 |\n' \
  $(($(stat -c %s listing.txt) / 1000)) "$plain_gs_median"
printf '| gs nullpage, the listing through %s (%d sequences) | %.3f s | %.2f |\n' \
  "$highlighter" "$sequences" "$styled_gs_median" "$(echo "$styled_gs_median / $plain_gs_median" | bc -l)"
