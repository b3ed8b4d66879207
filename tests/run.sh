#!/usr/bin/env bash
# Installs what the tests need (Debian packages), checks the format of the
# C++ sources, builds from scratch and runs every test, then the sanitizer,
# clang, static-analysis and fuzz runs of tests/hardening.sh (skipped with
# VANTREL_HARDENING=0).
# Usage: bash tests/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

# make runs the README's first command, which uses CMake's default
# generator; libpaper-dev names the structured job's papers; python3, ghostscript and poppler-utils print the jobs of the prolog tests;
# psutils (psselect, psnup) handles the structured jobs as spoolers do;
# groff-base checks the manual page; dpkg-dev and file let CPack find the
# Debian package's dependencies, and lintian checks the packages;
# cups-daemon, cups-client, cups-core-drivers (pstops) and cups-filters
# (CUPS's own text filter, which ours must win against) serve the print
# test through a private cupsd (cups adds the driver daemon that makes
# CUPS's generic PostScript PPD), whose jobs' attributes ipptool
# (cups-ipp-utils) reads, and libcups2-dev builds the filter, which
# reads the job's options and the queue's PPD with libcups; clang, clang-tidy, libclang-rt-14-dev
# (libFuzzer and the sanitizer runtimes) and cppcheck serve tests/hardening.sh;
# libbenchmark-dev builds the benchmark, which the suite runs once as a
# smoke run; clang-format checks the format of the sources;
# g++-mingw-w64-x86-64 cross-builds the Windows program and its tests,
# googletest gives GoogleTest's sources for that build, and wine64 runs
# them.
packages=(cmake ninja-build make g++ libpaper-dev libgtest-dev libbenchmark-dev python3 ghostscript poppler-utils
          psutils groff-base dpkg-dev file lintian cups-daemon cups-client cups-core-drivers cups-filters
          cups-ipp-utils cups libcups2-dev
          clang clang-tidy libclang-rt-14-dev cppcheck clang-format g++-mingw-w64-x86-64 googletest
          wine64)
bash tests/install_packages.sh "${packages[@]}"

# Every C++ source as the committed .clang-format has it, checked before
# the build so that a format error fails fast; `clang-format -i FILE`
# fixes one.
find app bench cups fuzz job options tests -name '*.cpp' -o -name '*.h' -o -name '*.inc' |
  sort | xargs clang-format --dry-run --Werror

rm -rf "$build"
# Testing is off in a plain build; here it is required, and a missing
# GoogleTest stops the configuration.
# Every warning fails CI's builds; a user's build only shows them.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DVANTREL_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"

# The Windows build, cross-built and tested under Wine, its jobs compared
# with those of the Linux program just built. Wine's prefix is made in
# the build folder.
rm -rf "$build-windows"
cmake -S . -B "$build-windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVANTREL_WERROR=ON \
  -DVANTREL_LINUX_PROGRAM="$(realpath "$build")/vantrel"
cmake --build "$build-windows"
# Wine now and then fails to start a program on a loaded machine, silently
# (about one start in two thousand here): a failed test runs once more,
# and a fault of vantrel's fails both times.
ctest --test-dir "$build-windows" --output-on-failure --no-tests=error -j "$(nproc)" \
  --repeat until-pass:2

if [ "${VANTREL_HARDENING:-1}" != 0 ]; then
  bash tests/hardening.sh "$build-hardening"
fi
