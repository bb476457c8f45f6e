#!/usr/bin/env bash
# Builds the codec, the library, the zovik command and their tests with
# ThreadSanitizer and runs the tests that put several encoders and decoders
# on threads at once (the command's with -j, converting files on several
# threads), and one stream on several threads (the library's thread counts
# over the conformance kit's inputs, ZOVIK_VECTORS, and long streams; the
# command's -T), then the rest of those tests. Any report fails the run: a
# report in the command aborts it, which fails the test that ran it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVIK_TESTS=ON -DZOVIK_TSAN=ON -DZOVIK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target codec_tests lib_tests cmd_tests zovik zovik401 zovik402 >/dev/null
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
ZOVIK_VECTORS=$(realpath -m "${ZOVIK_VECTORS:-../shared/vectors}")
export ZOVIK_VECTORS
"$build"/tests/codec/codec_tests --gtest_filter='Concurrency.*'
"$build"/tests/lib/lib_tests --gtest_filter='Threads.*:ThreadCount.*'
"$build"/tests/cmd/cmd_tests --gtest_filter='*Parallel*'
"$build"/tests/codec/codec_tests --gtest_brief=1
"$build"/tests/lib/lib_tests --gtest_brief=1
"$build"/tests/cmd/cmd_tests --gtest_brief=1
