#!/usr/bin/env bash
# The page and its JavaScript module: builds them with emscripten
# (tools/web.sh), runs the module's tests under node, then drives the page in
# headless chromium (playwright-core from npm, installed from web/'s lock
# file) twice, served on 127.0.0.1 by a server this check starts and stops,
# and opened as a file: the downloads must equal zovik402's and zovik
# encode --best's bytes (FLAC files at their own rates too), the zip of all
# of them must hold those bytes, and each progress bar must rise strictly
# to its end while a long file converts. Uses the release build that
# tools/test.sh made in
# build/ for the native programs. The screenshots stay in the folder printed
# at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
native=build
[ -x "$native/zovik402" ] && [ -x "$native/cmd/zovik" ] || { echo "no zovik402 or zovik in $native/: run tools/test.sh first"; exit 1; }
command -v chromium >/dev/null || { echo "chromium is not installed (.ci/packages lists it)"; exit 1; }

tools/web.sh build-web
(cd web && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
ZOVIK_NATIVE="$native" node --test web/test/
# The npm package carries the module with its WebAssembly inside.
packed=$(cd web && npm pack --dry-run --json 2>/dev/null)
for file in zovik.js zovik.d.ts src/codec.js dist/zovik_wasm.mjs; do
  grep -q "\"path\": \"$file\"" <<<"$packed" || { echo "npm pack leaves out $file"; exit 1; }
done

work=$(mktemp -d)
shots=${ZOVIK_WEB_SCREENSHOTS:-$top/build-web/screenshots}
rm -rf "$shots"
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The inputs, and what the native programs make of them.
"$native/tools/make_sample" "$work/sample.wav"
for window in 1 37 256; do
  "$native/zovik402" e -ws"$window" "$work/sample.wav" "$work/sample-$window.zk7" >/dev/null
done
"$native/cmd/zovik" encode -q --best -o "$work/sample-best.zk7" "$work/sample.wav"
for window in 37 256; do
  "$native/zovik402" d "$work/sample-$window.zk7" "$work/sample-$window.zk7.wav" >/dev/null
done
head -c $(( ($(stat -c %s "$work/sample-256.zk7") + 18) / 2 )) "$work/sample-256.zk7" >"$work/cut.zk7"
"$native/zovik402" d "$work/cut.zk7" "$work/cut.zk7.wav" >/dev/null
echo "a shopping list, not a sound" >"$work/notes.txt"
# Stereo at three rates, as FLAC for the browser's own decoder.
for rate in 44100 48000 8000; do
  sox -R -n -r "$rate" -b 16 -c 2 "$work/tone-$rate.wav" synth 1.5 sine 300-3000 sine 440 vol 0.7
  "$native/zovik402" e "$work/tone-$rate.wav" "$work/tone-$rate-256.zk7" >/dev/null
  sox "$work/tone-$rate.wav" "$work/tone-$rate.flac"
done
# Two minutes, long enough for its progress to be seen.
sox -R -n -r 22050 -b 16 -c 1 "$work/long.wav" synth 120 sine 200-2000 pinknoise vol 0.4
"$native/zovik402" e "$work/long.wav" "$work/long-256.zk7" >/dev/null
"$native/zovik402" d "$work/long-256.zk7" "$work/long-256.zk7.wav" >/dev/null
# A stream whose header declares a window of 1024 samples.
python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[14:16] = (1024).to_bytes(2, "little")
open(sys.argv[2], "wb").write(data)' "$work/sample-256.zk7" "$work/damaged.zk7"

# A static server on a free port of 127.0.0.1, which it reports once it
# listens.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory web >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 300); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log"; echo "the web server did not start"; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the web server did not report its port within 30 s"; exit 1; }

node web/browser/page_check.js "http://127.0.0.1:$port/index.html" "$shots" "$work"
kill "$server"
wait "$server" 2>/dev/null || true
server=
node web/browser/page_check.js "file://$top/web/index.html" "$shots" "$work"
echo "the page: downloads equal the native programs' from http://127.0.0.1 and from file://; screenshots in $shots"
