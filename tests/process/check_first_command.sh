#!/bin/sh
# The README's first command on a machine without GoogleTest: it must build
# the program and convert the sample to the same job as this build does,
# with warnings that do not stop it, and a build that asks for the tests
# must stop at configuration instead.
# Usage: sh tests/process/check_first_command.sh SOURCE-DIR BUILT-PROGRAM
set -eu
src=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of the tree, so that the command's build/ and sample.ps land there.
# Every top-level entry but the history and build folders, so that a new
# folder the build needs cannot be forgotten here.
for entry in "$src"/* "$src"/.[!.]*; do
  case ${entry##*/} in
    .git | build* | '.[!.]*' | '*') continue ;;
  esac
  cp -r "$entry" "$work/"
done
command=$(grep -A2 '^Build and convert the bundled sample:' "$src/README.md" | sed -n 's/^    //p')
case $command in
  "cmake -S . -B build "*) ;;
  *) echo "README.md: no first command that configures build/: '$command'"; exit 1 ;;
esac
hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE"
command="cmake -S . -B build $hidden -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${command#cmake -S . -B build }"

if ! (cd "$work" && sh -c "$command") >"$work/log" 2>&1; then
  cat "$work/log"
  echo "the README's first command failed without GoogleTest: $command"
  exit 1
fi
"$program" "$src/examples/sample.txt" "$work/expected.ps" >/dev/null
cmp "$work/expected.ps" "$work/sample.ps"
# Another compiler, or another optimisation level, warns of other things:
# a user's build shows the warnings and goes on.
commands=$work/build/compile_commands.json
grep -q -e '-Wall' "$commands" || { echo "no compile command with the warnings in $commands"; exit 1; }
if grep -q -e '-Werror' "$commands"; then
  echo "the plain build treats warnings as errors:"
  grep -m1 -e '-Werror' "$commands"
  exit 1
fi
if [ -e "$work/build/tests" ]; then
  echo "the plain build configured the tests"
  exit 1
fi

if cmake -S "$work" -B "$work/build-tests" -DBUILD_TESTING=ON "$hidden" >"$work/log" 2>&1; then
  echo "the tests were configured without GoogleTest"
  exit 1
fi
grep -q GTest "$work/log" || { cat "$work/log"; echo "no word of GoogleTest"; exit 1; }
