#!/usr/bin/env bash
# Builds both programs, compresses a generated sample to .zk7, decompresses
# it back and shows the sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target zovik401 zovik402 make_sample >/dev/null
mkdir -p out
build/tools/make_sample out/sample.wav
build/zovik402 e out/sample.wav out/sample.zk7
build/zovik401 d out/sample.zk7 out/sample-decoded.wav
ls -l out/sample.wav out/sample.zk7 out/sample-decoded.wav
