# What the whole-program benchmarks share; sourced by them from the
# source folder. bench_start NAME ARGS... reads --quick and WORK_PARENT,
# installs the packages in $bench_packages, builds Release into
# build-bench and moves into a temporary folder that goes at the end;
# it sets quick, vantrel and work.

bench_start() {
  local name=$1 arg parent=${TMPDIR:-/tmp}
  shift
  quick=0
  for arg in "$@"; do
    case $arg in
      --quick) quick=1 ;;
      -*) echo "unknown option $arg" >&2; exit 2 ;;
      *) parent=$arg ;;
    esac
  done
  bash tests/install_packages.sh cmake ninja-build g++ libpaper-dev hyperfine jq time \
    ${bench_packages[@]+"${bench_packages[@]}"}
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench >/dev/null
  vantrel=$PWD/build-bench/vantrel
  work=$(mktemp -d "$parent/vantrel-$name-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# Times the commands, each "NAME::COMMAND", with hyperfine into times.json.
time_commands() {
  local runs=$1 entry args=()
  shift
  for entry in "$@"; do args+=(-n "${entry%%::*}" "${entry#*::}"); done
  echo "timing ..." >&2
  hyperfine -w 2 -r "$runs" --export-json times.json "${args[@]}" >/dev/null 2>&1
}

# The median time of the command named $1 in times.json, in seconds.
median() { jq -r --arg n "$1" '.results[] | select(.command == $n) | .median' times.json; }

# Peak resident memory of a command in KiB, the median of five runs; with
# "pipe FEED" first, the shell command FEED writes its standard input.
peak_kib() {
  local values=() i feed=
  if [ "$1" = pipe ]; then feed=$2; shift 2; fi
  for ((i = 0; i < 5; i++)); do
    if [ -n "$feed" ]; then
      values+=("$( (sh -c "$feed" | /usr/bin/time -v "$@" >/dev/null) 2>&1 |
        awk -F': ' '/Maximum resident set size/ {print $2}')")
    else
      values+=("$(/usr/bin/time -v "$@" 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ {print $2}')")
    fi
  done
  printf '%s\n' "${values[@]}" | sort -n | sed -n 3p
}

machine() { echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"; }

# SIZE bytes of real text into OUT: the C headers under /usr/include
# concatenated, again and again if there are fewer, without the bytes of
# DELETE (tr's notation; by default CR and 0x1A, which the text has none of).
header_text() {
  local size=$1 out=$2 delete=${3:-'\r\032'}
  : >"$out"
  while [ "$(stat -c %s "$out")" -lt "$size" ]; do
    find /usr/include -type f -name '*.h' -print0 | LC_ALL=C sort -z |
      xargs -0 cat | tr -d "$delete" >>"$out"
  done
  truncate -s "$size" "$out"
}

# A row of a Markdown table of times: NAME, the time T in seconds, its
# ratio to BASE, and the peak memory MEM in KiB.
time_row() {
  awk -v n="$1" -v t="$2" -v c="$3" -v m="$4" \
    'BEGIN { printf "| %s | %.1f ms | %.2f | %s KiB |\n", n, t * 1000, t / c, m }'
}
