#!/usr/bin/env bash
# The codec in WebAssembly against the native programs, in one run, on the
# benchmark's long speech: the historical encoder, the tuned one (zovik
# encode --best) and the decoder, in Node and in headless chromium, each
# with the simd128 build and the one without (tools/web.sh), beside the
# native programs on their widest processor path and on the portable path
# (a build without the x86 kernels, ZOVIK_X86_KERNELS=OFF).
#
# The native times are whole processes (tools/bench_rounds.py, in
# alternating rounds: start, reading the WAVE file, writing the result); the module's are its calls on bytes already in
# memory (web/browser/codec_times.js), since a page holds the file before
# it converts it.
#
# Needs: emscripten, nodejs, chromium, espeak-ng, sox, python3
# (and npm once, for playwright-core in web/node_modules).
# Environment: BENCH_DIR (where the audio goes, shared with
# tools/benchmark.sh), BENCH_RUNS (default 3), BENCH_MINUTES (default 12).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BENCH_RUNS:-3}
minutes=${BENCH_MINUTES:-12}
work=${BENCH_DIR:-$root/build-bench/data}
jobs=${ZOVIK_JOBS:-6}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF >/dev/null
cmake --build build-bench -j"$jobs" --target zovik402 zovik simd_path >/dev/null
cmake -S . -B build-bench-portable -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF -DZOVIK_X86_KERNELS=OFF >/dev/null
cmake --build build-bench-portable -j"$jobs" --target zovik402 zovik simd_path >/dev/null
ZOVIK_JOBS=$jobs tools/web.sh build-web >/dev/null 2>&1
[ -d web/node_modules/playwright-core ] || (cd web && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
widest=$(build-bench/tools/simd_path)
portable=$(build-bench-portable/tools/simd_path)
[ "$portable" = portable ] || { echo "build-bench-portable takes the $portable path"; exit 1; }

# The input: speech read by espeak-ng, as every benchmark takes it (and
# shared with tools/benchmark.sh).
mkdir -p "$work"
cd "$work"
"$root/tools/make_speech.sh" "$minutes"

# Native: each program on each path, once for its output, then timed.
args=()
for kind in widest portable; do
  dir=$root/build-bench
  [ "$kind" = portable ] && dir=$root/build-bench-portable
  "$dir/zovik402" e speech.wav "web-$kind.zk7" >/dev/null
  args+=(--cmd "$kind-encode" "$dir/zovik402 e speech.wav web-$kind.zk7"
    --cmd "$kind-best" "$dir/cmd/zovik encode -q -f --best -o web-$kind-best.zk7 speech.wav"
    --cmd "$kind-decode" "$dir/zovik402 d web-$kind.zk7 web-$kind.wav")
done
python3 "$root/tools/bench_rounds.py" --runs "$runs" --json web-native.json "${args[@]}" >/dev/null
cmp web-widest-best.zk7 web-portable-best.zk7 || { echo "the tuned encoder's stream differs between the paths"; exit 1; }

# The module: a static server on a free port of 127.0.0.1 for chromium,
# serving the project's web/ beside the speech.
served=$(mktemp -d)
ln -s "$root/web" "$served/web"
ln -s "$work/speech.wav" "$served/speech.wav"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$served" >"$served/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$served"' EXIT
port=
for _ in $(seq 300); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$served/server.log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the web server did not report its port within 30 s"; exit 1; }
node "$root/web/browser/bench.js" "http://127.0.0.1:$port" speech.wav "$runs" >web-module.jsonl

python3 - "$minutes" "$runs" "$widest" <<'PY'
import json, os, sys
minutes, runs, widest = sys.argv[1:]
native = {name: r["wall"] for name, r in json.load(open("web-native.json")).items()}
module = [json.loads(line) for line in open("web-module.jsonl")]
sizes = {"encode": os.path.getsize("web-widest.zk7"), "best": os.path.getsize("web-widest-best.zk7"),
         "decode": os.path.getsize("web-widest.wav")}
for m in module:
    for job, size in sizes.items():
        if m["sizes"][job] != size:
            sys.exit("%s %s: %s gives %d bytes, the native programs %d" % (m["where"], m["build"], job, m["sizes"][job], size))
print()
print("ZOVIK in WebAssembly: %s minutes of speech, 16-bit mono 22050 Hz; medians of %s runs, seconds" % (minutes, runs))
print("%-34s %10s %10s %10s" % ("", "encode", "--best", "decode"))
rows = [("native, %s path" % widest, [native["widest-" + j] for j in ("encode", "best", "decode")]),
        ("native, portable path", [native["portable-" + j] for j in ("encode", "best", "decode")])]
for m in module:
    rows.append(("%s, wasm %s" % (m["where"], "simd128" if m["build"] == "simd128" else "without simd128"),
                 [m[j] for j in ("encode", "best", "decode")]))
for label, times in rows:
    print("%-34s %10.3f %10.3f %10.3f" % (label, *times))
browser = next(m for m in module if m["where"] == "chromium" and m["build"] == "simd128")
print("--best in chromium (simd128) / native portable: %.2f (target at most 2); every output has the native programs' size"
      % (browser["best"] / native["portable-best"]))
PY
