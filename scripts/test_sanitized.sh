#!/usr/bin/env bash
# Builds the programs and the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs all tests there, the end-to-end runs of the real binaries included. Any
# report (a memory error, a leak, undefined behaviour) fails the run, also one from a program that
# a test expected to fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
bash "$root/scripts/setup.sh" --packages-only

# -O1 keeps the tests quick; line tables (-g1) are all a report needs and compile faster than -g.
# The test programs themselves are compiled without optimisation: they spend their time in the
# library and the programs they run, and -O0 compiles them in little more than half the time.
# GCC's may-be-uninitialized analysis misfires on sanitizer-instrumented code (inside Boost Graph's
# edge iterators and std::regex here); the normal build keeps the warning.
flags="-O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized"
cmake -S "$root" -B "$build" $(bash "$root/scripts/generator.sh" "$build") -DCMAKE_BUILD_TYPE=Debug -DTESSEL_PYTHON=OFF \
  -DTESSEL_TEST_CXX_FLAGS=-O0 \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# The programs and the test programs only (the benchmarks are not run here).
# (Make lists them as '... NAME', Ninja as 'NAME: phony'.)
targets=$(cmake --build "$build" --target help | sed -n -e 's/^\.\.\. \([A-Za-z0-9_]*_tests\)$/\1/p' -e 's/^\([A-Za-z0-9_]*_tests\): .*/\1/p')
cmake --build "$build" -j "$(nproc)" --target tessel tessel_cfg tessel_learn tessel_grammar $targets >/dev/null

# A report stops the program with an exit status of its own (86), which no test expects of a
# program, so a test that expects a failure cannot take a sanitizer's exit for it. Memory and leak
# reports also go to files, checked below; undefined behaviour is reported on standard error.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86"
export LSAN_OPTIONS="exitcode=86"

status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)") || status=$?

if [ -n "$(ls -A "$reports")" ]; then
  echo "test_sanitized: sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "--- $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
