#!/usr/bin/env bash
# The Makefile's configure step in a build folder of its own: a folder left by
# a failed configure is configured again, `make run`'s program-only folder
# needs no GoogleTest, gains the tests for `make test` and keeps them, a
# configured folder is not configured again, and one configured from another
# source folder is.
set -u
SRC="${PARLENZA_SOURCE:?PARLENZA_SOURCE names the source tree}"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
unset MAKEFLAGS MFLAGS MAKELEVEL
B="$TMP/build"
failures=0

fail() { echo "FAIL: $step: $*"; failures=$((failures + 1)); }

# mk TARGET [VAR=VALUE...]: the Makefile's target for folder $B; output in $out.
mk() {
  out=$(make --no-print-directory -C "$SRC" "$@" BUILD="$B" 2>&1)
  status=$?
}

cache() { sed -n "s/^$1:[A-Z]*=//p" "$B/CMakeCache.txt"; }
has_target() { "${CMAKE:-cmake}" --build "$B" --target help 2>/dev/null | grep -q "\.\.\. $1\$"; }

step="first configure fails"
mk configure-program CMAKE_ARGS=-DCMAKE_CXX_COMPILER=/nonexistent/c++
[ $status -ne 0 ] || fail "it succeeded"
[ -f "$B/CMakeCache.txt" ] && [ ! -f "$B/Makefile" ] ||
  fail "not the folder a failed configure leaves (a cache, no Makefile): $(ls -A "$B")"

# Configured as if GoogleTest were not installed: the program needs none.
NO_GTEST=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON

step="the next make configures again, for the program without GoogleTest"
mk configure-program CMAKE_ARGS=$NO_GTEST
[ $status -eq 0 ] || fail "status $status: $out"
grep -q "left by a failed configure: configuring it afresh" <<<"$out" || fail "does not say so: $out"
[ -f "$B/Makefile" ] || fail "no Makefile"
[ "$(cache BUILD_TESTING)" = OFF ] || fail "BUILD_TESTING is '$(cache BUILD_TESTING)'"
has_target parlenza || fail "no parlenza target"
has_target unit_tests && fail "the program-only folder has the unit tests"

step="configured for the program: not configured again"
mk configure-program CMAKE=false
[ $status -eq 0 ] || fail "CMake was run again: $out"

step="the tests without GoogleTest: a clear failure, tried again next time"
mk configure-tests
[ $status -ne 0 ] || fail "configured the tests without GoogleTest"
grep -q "GoogleTest was not found: .bash scripts/setup.sh test. installs it" <<<"$out" || fail "message: $out"
mk configure-program CMAKE=false
[ $status -ne 0 ] || fail "the next make did not configure again"
mk configure-program
[ $status -eq 0 ] || fail "make run's configure after the failed one: status $status: $out"
[ "$(cache BUILD_TESTING)" = OFF ] || fail "BUILD_TESTING is '$(cache BUILD_TESTING)'"

step="make test's configure turns the tests on"
mk configure-tests CMAKE_ARGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=OFF
[ $status -eq 0 ] || fail "status $status: $out"
[ "$(cache BUILD_TESTING)" = ON ] || fail "BUILD_TESTING is '$(cache BUILD_TESTING)'"
has_target unit_tests || fail "no unit_tests target"

step="make run's configure keeps the tests"
mk configure-program CMAKE=false
[ $status -eq 0 ] || fail "CMake was run again: $out"
mk configure-tests CMAKE=false
[ $status -eq 0 ] || fail "CMake was run again: $out"
[ "$(cache BUILD_TESTING)" = ON ] || fail "BUILD_TESTING is '$(cache BUILD_TESTING)'"

step="a folder configured from another source folder is configured afresh"
sed -i "s|^CMAKE_HOME_DIRECTORY:INTERNAL=.*|CMAKE_HOME_DIRECTORY:INTERNAL=$SRC/fuzz|" "$B/CMakeCache.txt"
mk configure-program
[ $status -eq 0 ] || fail "status $status: $out"
grep -q "was configured from $SRC/fuzz: configuring it afresh" <<<"$out" || fail "does not say so: $out"
[ "$(cache CMAKE_HOME_DIRECTORY)" = "$(cd "$SRC" && pwd -P)" ] || fail "the source folder is '$(cache CMAKE_HOME_DIRECTORY)'"

[ $failures -eq 0 ] || exit 1
echo "configure step: all cases passed"
