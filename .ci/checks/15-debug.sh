#!/usr/bin/env bash
# A debug build of the whole suite, so that the assertions run, with every
# compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-debug
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZOVIK_TESTS=ON -DZOVIK_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
