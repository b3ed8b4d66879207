#!/usr/bin/env bash
# The second half of CI, after the plain g++ build: the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, a clang++ build
# with its tests, clang-tidy and cppcheck over every source, and each fuzz
# target for a bounded time. tests/run.sh installs the packages and calls
# this. Usage: bash tests/hardening.sh [build-root]
# VANTREL_FUZZ_SECONDS sets the time of each fuzz target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "${1:-build-hardening}")
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-30}
jobs=$(nproc)
fuzz_targets=(option_reader job_writer point_size cups_options structured_job)

step() { printf '\n==== %s\n' "$*"; }

configure() {
  local dir=$1
  shift
  cmake -S . -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=ON -DVANTREL_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$dir"
}

rm -rf "$root"

step "g++ with ASan and UBSan: build and every test"
configure sanitize -DVANTREL_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/sanitize" --output-on-failure --no-tests=error -j "$jobs"

step "clang++: build and every test"
CXX=clang++ configure clang
ctest --test-dir "$root/clang" --output-on-failure --no-tests=error -j "$jobs"

step "clang++ with libFuzzer: build"
CXX=clang++ configure fuzz -DVANTREL_FUZZ=ON -DBUILD_TESTING=OFF

step "clang-tidy"
run-clang-tidy -quiet -p "$root/clang" -j "$jobs" "$PWD/(app|cups|job|options|tests)/" >"$root/tidy.log" 2>&1 ||
  { cat "$root/tidy.log"; exit 1; }
run-clang-tidy -quiet -p "$root/fuzz" -j "$jobs" "$PWD/fuzz/" >>"$root/tidy.log" 2>&1 ||
  { cat "$root/tidy.log"; exit 1; }
echo "clang-tidy: no findings"

step "cppcheck"
for dir in clang fuzz; do
  cppcheck --project="$root/$dir/compile_commands.json" --library=googletest \
    --enable=warning,style,performance,portability --std=c++20 --inline-suppr \
    --suppressions-list=tests/cppcheck-suppressions.txt --error-exitcode=1 --quiet -j "$jobs"
done
echo "cppcheck: no findings"

# New inputs go to a scratch corpus in the build folder; the committed
# seeds are only read.
for target in "${fuzz_targets[@]}"; do
  step "fuzz_$target for ${fuzz_seconds} s"
  corpus="$root/fuzz/corpus/$target"
  mkdir -p "$corpus" "$root/fuzz/artifacts"
  log="$root/fuzz/$target.log"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  if ! "$root/fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$root/fuzz/artifacts/$target-" "${dict[@]}" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target failed; the input is in $root/fuzz/artifacts/"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$log"
done
