#!/usr/bin/env bash
# The library on a platform without shared libraries: Debian's emscripten
# configures the project and builds the static libzovik for WebAssembly; a
# small C program over zovik_decode (tests/wasm/decode_main.c), built with
# emcc against that archive and run under node, must decode streams of
# window sizes 1, 37 and 256 (intact, damaged and cut short) to exactly the
# samples zovik402 d writes. Uses the release build that tools/test.sh made
# in build/ for the streams and for zovik402's decodings.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-wasm
native=build
[ -x "$native/zovik402" ] || { echo "no zovik402 in $native/: run tools/test.sh first"; exit 1; }
# emscripten's JavaScript optimiser finds its parser (Debian's node-acorn)
# only there.
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target zovik_static >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# NODERAWFS: the program opens the machine's files through node. The
# WebAssembly goes inside the JavaScript file, which node then runs as it is.
# -fexceptions: the library reports a failed allocation by catching it.
emcc -std=c99 -Wall -Wextra -Werror -O2 -fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1 \
  -Ilib tests/wasm/decode_main.c "$build/lib/libzovik.a" -o "$work/decode.js"

"$native/tools/make_sample" "$work/sample.wav"
sox -R -n -r 11025 -b 8 -c 2 "$work/noise.wav" synth 3 pinknoise vol 0.5
sox -R -n -r 44100 -b 16 -c 2 "$work/sweep.wav" synth 1.5 sine 20-15000

compared=0
# same_samples <stream>: zovik402 d and the WebAssembly program decode it
# to the same samples (zovik402's behind its 44-byte header).
same_samples() {
  local stream=$1
  "$native/zovik402" d "$stream" "$work/native.wav" >/dev/null
  node "$work/decode.js" "$stream" "$work/wasm.raw" >/dev/null
  tail -c +45 "$work/native.wav" | cmp - "$work/wasm.raw" ||
    { echo "the WebAssembly build decodes $(basename "$stream") otherwise than zovik402 d"; exit 1; }
  compared=$((compared + 1))
}

for input in sample noise sweep; do
  for window in 1 37 256; do
    stream=$work/$input-$window.zk7
    if [ "$window" = 256 ]; then
      "$native/zovik402" e "$work/$input.wav" "$stream" >/dev/null  # the default window
    else
      "$native/zovik402" e -ws"$window" "$work/$input.wav" "$stream" >/dev/null
    fi
    same_samples "$stream"
    # A byte in every 97 inverted from offset 18 on; then the intact
    # stream's first half alone.
    python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for i in range(18, len(data), 97):
    data[i] ^= 0xff
open(sys.argv[2], "wb").write(data)' "$stream" "$work/damaged.zk7"
    same_samples "$work/damaged.zk7"
    head -c $(( ($(stat -c %s "$stream") + 18) / 2 )) "$stream" >"$work/cut.zk7"
    same_samples "$work/cut.zk7"
  done
done
echo "WebAssembly build (emscripten $(emcc -dumpversion)): $compared streams decode to zovik402's samples"
