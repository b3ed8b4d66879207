#!/usr/bin/env bash
# Measures vantrel as a whole process against copying the file (cat, and
# dd with 64 KiB blocks) and against enscript and a2ps, and prints a
# Markdown table of medians and their ratios. Installs what it needs
# (Debian packages), builds Release, makes the inputs in a temporary
# folder and removes them at the end.
#
# Usage: bash bench/compare.sh [--quick] [--fresh] [WORK_PARENT]
#   --quick        fewer runs, for a first look
#   --fresh        remove each output before every run: no command pays
#                  for cutting the file a run before left (see docs/performance.md)
#   WORK_PARENT    where the temporary folder goes (default $TMPDIR or /tmp);
#                  it needs about 3 GiB free for the 1 GiB line and its job
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh  # header_text

quick=0
fresh=0
parent=${TMPDIR:-/tmp}
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --fresh) fresh=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) parent=$arg ;;
  esac
done

packages=(cmake ninja-build g++ libpaper-dev hyperfine jq enscript a2ps time perl)
bash tests/install_packages.sh "${packages[@]}"

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" >/dev/null
vantrel=$PWD/$build/vantrel

work=$(mktemp -d "$parent/vantrel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"


# --- Inputs -------------------------------------------------------------
# 100 MB of real text: the headers under /usr/include.
header_text 100000000 text-lf.txt
sed 's/$/\r/' text-lf.txt >text-crlf.txt
head -c 4096 text-lf.txt >small.txt
head -c 1024 text-lf.txt >tiny.txt

# 20 MB made mostly of the bytes that need work; the job is about three
# times as long.
perl -e '
  srand(20261222);
  my @control = map { chr } (1 .. 8, 11, 14 .. 25, 27 .. 31);
  my @pick;
  push @pick, (sub { chr(97 + int(rand(26))) }) x 30;
  push @pick, (sub { "\t" }) x 10;
  push @pick, (sub { ("(", ")", "\\")[int(rand(3))] }) x 20;
  push @pick, (sub { $control[int(rand(@control))] }) x 10;
  push @pick, (sub { chr(128 + int(rand(128))) }) x 15;
  push @pick, (sub { "\r\n" }) x 12;
  push @pick, (sub { "\f" }) x 3;
  binmode STDOUT;
  my $left = 20000000;
  while ($left > 0) {
    my $chunk = "";
    $chunk .= $pick[int(rand(@pick))]->() for 1 .. 65536;
    $chunk = substr($chunk, 0, $left) if length($chunk) > $left;
    print $chunk;
    $left -= length($chunk);
  }' >dense.txt

# --- Measuring ----------------------------------------------------------
# The machines are noisy, so the commands of a comparison run side by side
# in rounds, in turned order every other round, and the median is taken
# over every sample of all rounds.
declare -A samples
measure() {
  local rounds=$1 count=$2 warmup=$3
  shift 3
  local entries=("$@") round i args entry prepare=()
  ((fresh)) && prepare=(--prepare 'rm -f out.*')
  for ((round = 0; round < rounds; round++)); do
    args=()
    for entry in "${entries[@]}"; do args+=(-n "${entry%%=*}" "${entry#*=}"); done
    if ((round % 2)); then
      args=()
      for ((i = ${#entries[@]} - 1; i >= 0; i--)); do
        entry=${entries[i]}
        args+=(-n "${entry%%=*}" "${entry#*=}")
      done
    fi
    hyperfine -w "$warmup" -r "$count" "${prepare[@]}" --export-json times.json "${args[@]}" \
      >/dev/null 2>&1
    while IFS=$'\t' read -r name times; do
      samples[$name]+="$times "
    done < <(jq -r '.results[] | [.command, (.times | map(tostring) | join(" "))] | @tsv' times.json)
  done
}
median_of() {
  tr ' ' '\n' <<<"${samples[$1]}" | grep . | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

if ((quick)); then rounds=2 runs=3 slow_runs=1 small_runs=30; else rounds=6 runs=5 slow_runs=3 small_runs=50; fi
for corpus in text-lf text-crlf dense; do
  echo "timing $corpus ..." >&2
  measure "$rounds" "$runs" 1 \
    "cat/$corpus=cat $corpus.txt > out.cat" \
    "dd/$corpus=dd if=$corpus.txt of=out.dd bs=64K status=none" \
    "vantrel/$corpus=$vantrel $corpus.txt out.ps"
  measure 1 "$slow_runs" 0 \
    "enscript/$corpus=enscript -q -o out.enscript $corpus.txt" \
    "a2ps/$corpus=a2ps -q -o out.a2ps $corpus.txt"
done
echo "timing the 4 KiB file ..." >&2
measure "$rounds" "$small_runs" 5 \
  "cat/small=cat small.txt > out.cat" \
  "vantrel/small=$vantrel small.txt out.ps"

# Peak resident memory in KiB: the median of several runs, since the
# loader's mappings make it vary by some 10% from one run to the next.
peak_kib() {
  local values=() i
  for ((i = 0; i < $2; i++)); do
    values+=("$(/usr/bin/time -v "$vantrel" "$1" out.ps 2>&1 >/dev/null |
      awk -F': ' '/Maximum resident set size/ {print $2}')")
  done
  printf '%s\n' "${values[@]}" | sort -n | sed -n "$((($2 + 1) / 2))p"
}
echo "measuring memory ..." >&2
mem_tiny=$(peak_kib tiny.txt 9)
mem_text=$(peak_kib text-lf.txt 9)
# A single line of 1 GiB without a line end: made, measured, removed.
head -c 1073741824 /dev/zero | tr '\0' x >line.txt
mem_line=$(peak_kib line.txt 5)
rm -f line.txt out.ps

# --- Table --------------------------------------------------------------
ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores;" \
  "work folder on $(df -T "$work" | awk 'NR == 2 {print $2}')$( ((fresh)) && echo ', outputs removed before each run')"
echo "Medians of $((rounds * runs)) runs each of cat, dd and vantrel ($((rounds * small_runs)) on the" \
  "4 KiB file), of $slow_runs each of enscript and a2ps."
echo
echo "| Input | cat | dd | vantrel | vantrel / cat | enscript | enscript / vantrel | a2ps | a2ps / vantrel |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for corpus in text-lf text-crlf dense; do
  c=$(median_of "cat/$corpus") d=$(median_of "dd/$corpus") v=$(median_of "vantrel/$corpus")
  e=$(median_of "enscript/$corpus") a=$(median_of "a2ps/$corpus")
  echo "| $corpus | $(ms "$c") ms | $(ms "$d") ms | $(ms "$v") ms | $(ratio "$v" "$c") |" \
    "$(ms "$e") ms | $(ratio "$e" "$v") | $(ms "$a") ms | $(ratio "$a" "$v") |"
done
c=$(median_of cat/small) v=$(median_of vantrel/small)
echo "| 4 KiB | $(ms "$c") ms | | $(ms "$v") ms | $(ratio "$v" "$c") | | | | |"
echo
echo "Peak resident memory of vantrel (medians of 9 runs, 5 for the line): $mem_tiny KiB for" \
  "1 KiB, $mem_text KiB for 100 MB, $mem_line KiB for a single 1 GiB line without a line end."
