#!/usr/bin/env bash
# Builds the codec, the library and their tests with ThreadSanitizer and runs
# the tests that put several encoders and decoders on threads at once, then
# the rest of those tests. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVIK_TESTS=ON -DZOVIK_TSAN=ON -DZOVIK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target codec_tests lib_tests zovik401 zovik402 >/dev/null
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
"$build"/tests/codec/codec_tests --gtest_filter='Concurrency.*'
"$build"/tests/lib/lib_tests --gtest_filter='Threads.*'
"$build"/tests/codec/codec_tests --gtest_brief=1
"$build"/tests/lib/lib_tests --gtest_brief=1
