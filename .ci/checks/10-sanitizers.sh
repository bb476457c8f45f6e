#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UBSan and runs it.
# Every sanitizer report is fatal (-fno-sanitize-recover=all, and the
# programs the tests start abort on a report rather than exit with a
# status a test might expect), so any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-rel-san
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVIK_TESTS=ON -DZOVIK_SANITIZE=ON -DZOVIK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
