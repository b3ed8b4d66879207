#!/usr/bin/env bash
# Measures the structured job against the classic one as whole processes:
# the time of /D and of /H (which lays the text out twice) over the same
# 100 MB text, from a file and, for /H, from a pipe (kept in a temporary
# file for the second pass), and the peak resident memory of each; then /U
# on that text against /D, and /U and /D /U on 100 MB of UTF-8 text of mixed
# scripts: words of accented Latin (code page 1252 and Latin Extended-A),
# Greek and Cyrillic at random, in lines of 60 to 80 characters. Prints a
# Markdown table of medians and their ratios to the classic job, and the
# two figures of UTF-8 text; and the two-up listing with line numbers
# (C=2 /N) against /D.
# Installs what it needs (Debian packages), builds Release, makes the
# input in a temporary folder and removes it at the end.
#
# Usage: bash bench/structured.sh [--quick] [WORK_PARENT]
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common.sh
bench_start structured "$@"

# 100 MB of real text, as bench/compare.sh makes it.
text_size=100000000
header_text "$text_size" text.txt

# The UTF-8 text of mixed scripts, the same on every run.
perl -CO -e '
  srand(20261226);
  my @latin = grep { $_ != 0xF7 } (0xE0 .. 0xFF, 0x100 .. 0x17F);
  my @greek = grep { $_ != 0x3A2 } (0x391 .. 0x3A9, 0x3B1 .. 0x3C9);
  my @cyrillic = (0x410 .. 0x44F);
  my ($size, $column) = (0, 0);
  while ($size < $ARGV[0]) {
    my $script = int(rand(3));
    my $word = "";
    for (1 .. 2 + int(rand(8))) {
      if ($script == 0) {
        $word .= rand() < 0.6 ? chr(97 + int(rand(26))) : chr($latin[rand @latin]);
      } else {
        my $letters = $script == 1 ? \@greek : \@cyrillic;
        $word .= chr($letters->[rand @$letters]);
      }
    }
    $column += length($word) + 1;
    if ($column > 60 + int(rand(20))) { $word .= "\n"; $column = 0 } else { $word .= " " }
    print $word;
    { use bytes; $size += length($word); }
  }' "$text_size" >mixed.txt
mixed_size=$(stat -c %s mixed.txt)

export PAPERSIZE=a4
if ((quick)); then runs=5; else runs=15; fi
commands=(
  "classic::$vantrel text.txt out.ps"
  "/D::$vantrel text.txt out.ps /D"
  "/H::$vantrel text.txt out.ps /H"
  "/H from a pipe::cat text.txt | $vantrel - out.ps /H"
  "/D F=2::$vantrel text.txt out.ps /D F=2"
  "C=2 /N::$vantrel text.txt out.ps C=2 /N"
  "classic /U::$vantrel text.txt out.ps /U"
  "/D /U::$vantrel text.txt out.ps /D /U"
  "classic /U mixed UTF-8::$vantrel mixed.txt out.ps /U"
  "/D mixed UTF-8::$vantrel mixed.txt out.ps /D"
  "/D /U mixed UTF-8::$vantrel mixed.txt out.ps /D /U"
)
time_commands "$runs" "${commands[@]}"

echo "measuring memory ..." >&2

classic=$(median classic)
echo
echo "Machine: $(machine);" \
  "medians of $runs runs on 100 MB of C headers, A4."
echo
echo "| Job | Time | Ratio to classic | Peak memory |"
echo "|---|---:|---:|---:|"
for entry in "${commands[@]}"; do
  name=${entry%%::*}
  command=${entry#*::}
  t=$(median "$name")
  # vantrel's own memory, not cat's.
  if [[ $command == *"|"* ]]; then
    mem=$(peak_kib pipe "cat text.txt" ${command#*| })
  else
    mem=$(peak_kib $command)
  fi
  time_row "$name" "$t" "$classic" "$mem"
done
echo
d=$(median /D)
awk -v u="$(median '/D /U')" -v d="$d" -v m="$(median '/D /U mixed UTF-8')" \
  -v c="$(median 'classic /U mixed UTF-8')" -v s="$mixed_size" \
  'BEGIN { printf "/D /U on the C headers: %.2f times /D. The mixed UTF-8 text: %.0f MB/s with /U, %.0f MB/s with /D /U.\n", u / d, s / c / 1e6, s / m / 1e6 }'
awk -v c="$(median 'C=2 /N')" -v d="$d" 'BEGIN { printf "C=2 /N: %.2f times /D.\n", c / d }'
echo
echo "Targets: /D at most 1.3 times the classic job, /H at most 2.2 times, peak memory under 3 MB;"
echo "/D /U at most 1.3 times /D, and 300 MB/s or more on the mixed UTF-8 text with /U; C=2 /N at most"
echo "1.3 times /D."
