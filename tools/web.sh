#!/usr/bin/env bash
# Builds the page and its JavaScript module with Debian's emscripten alone:
# the static libzovik for WebAssembly (emcmake), then the module linked
# against it in two forms, both with the WebAssembly inside the JavaScript
# file so that they load from file:// as well as from a web host:
#   web/dist/zovik_wasm.mjs  an ES module for Node and bundlers (web/zovik.js)
#   web/dist/zovik_wasm.js   a classic script, which the page's worker bundle
#                            (web/dist/worker_bundle.js) carries as text
# and, for web hosts that prefer a cacheable binary, web/dist/host/
# zovik_wasm.mjs beside its zovik_wasm.wasm.
# Usage: tools/web.sh [build-dir]   (default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}
dist=web/dist
# emscripten's JavaScript optimiser finds its parser (Debian's node-acorn)
# only there.
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${ZOVIK_JOBS:-8}" --target zovik_static >/dev/null

# The C interface itself is the module's surface: the JavaScript side lays
# out its few structs (all of 32-bit fields on wasm32, and the tuning's
# double) by hand.
exported=_malloc,_free
for name in version strerror free read_info check encode encode_tuned decode convert \
  wave_read_all wave_header; do
  exported=$exported,_zovik_$name
done
# -fexceptions: the library reports a failed allocation by catching it,
# which without it would abort the module. ALLOW_MEMORY_GROWTH: inputs of
# any length up to the browser's limit.
common=(-O2 -fexceptions -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXPORT_NAME=createZovikWasm
  -sEXPORTED_FUNCTIONS="$exported" -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  -sFILESYSTEM=0)
# The glue's Node branch needs CommonJS (require, __dirname), which an ES
# module lacks; without it, Node takes the WebAssembly from the data: URL
# as a worker would.
es_module=(-sEXPORT_ES6=1 -sENVIRONMENT=web,worker)
archive=$build/lib/libzovik.a
mkdir -p "$dist/host"
emcc "${common[@]}" -sSINGLE_FILE=1 "${es_module[@]}" "$archive" -o "$dist/zovik_wasm.mjs"
emcc "${common[@]}" -sSINGLE_FILE=1 -sENVIRONMENT=web,worker "$archive" -o "$dist/zovik_wasm.js"
emcc "${common[@]}" "${es_module[@]}" "$archive" -o "$dist/host/zovik_wasm.mjs"
echo "built $dist with emscripten $(emcc -dumpversion)"
