#!/usr/bin/env bash
# Times ZOVIK against the tools users would pick instead (flac, lame) on the
# same long speech recording, and prints medians, peak memory, sizes and the
# ratios of ZOVIK's times to flac's on one screen; then the zovik command on
# the same file against zovik402, and `zovik encode -j` over many files
# against -j 1, against independent processes and against a loop running
# zovik402 on each.
#
# Needs: espeak-ng, sox, flac, lame, hyperfine, python3, /usr/bin/time.
# Environment: BENCH_DIR (where the audio goes), BENCH_RUNS (default 5),
# BENCH_MINUTES (default 12), BENCH_FILES (files for -j, default 120).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BENCH_RUNS:-5}
minutes=${BENCH_MINUTES:-12}
work=${BENCH_DIR:-$root/build-bench/data}
zovik=$root/build-bench/zovik402
command=$root/build-bench/cmd/zovik
files=${BENCH_FILES:-120}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target zovik402 zovik simd_path >/dev/null
path=$("$root/build-bench/tools/simd_path")
mkdir -p "$work"
cd "$work"

# The input: speech read by espeak-ng from a generated text, 16-bit mono at
# 22,050 Hz, cut to the requested length.
if [ ! -f speech.wav ] || [ "$(cat speech.minutes 2>/dev/null)" != "$minutes" ]; then
  python3 - "$minutes" >text.txt <<'PY'
import random, sys
random.seed(1)
words = ("the quick brown fox jumps over a lazy dog while seven rivers run past the old mill "
         "music and speech share one narrow channel so every number counts twice in the evening "
         "signal block window transform coefficient keyboard mountain history science nature").split()
sentences = int(sys.argv[1]) * 60 // 3
print(" ".join(" ".join(random.choice(words) for _ in range(random.randint(5, 14))) + "." for _ in range(sentences)))
PY
  espeak-ng -f text.txt -w speech-full.wav
  sox speech-full.wav -r 22050 -b 16 -c 1 speech.wav trim 0 "$((minutes * 60))"
  rm -f speech-full.wav
  echo "$minutes" >speech.minutes
fi

declare -A commands=(
  [zovik_e]="$zovik e speech.wav z256.zk7"
  [command_e]="$command encode -q -f -o c256.zk7 speech.wav"
  [zovik_d]="$zovik d z256.zk7 z256.wav"
  [zovik_e255]="$zovik e -ws255 speech.wav z255.zk7"
  [zovik_d255]="$zovik d z255.zk7 z255.wav"
  [flac_e]="flac -5 -f -s speech.wav -o speech.flac"
  [flac_d]="flac -d -f -s speech.flac -o flac.wav"
  [lame_e]="lame -b 64 --quiet speech.wav speech.mp3"
  [lame_d]="lame --decode --quiet speech.mp3 lame.wav"
)
order=(zovik_e command_e zovik_d zovik_e255 zovik_d255 flac_e flac_d lame_e lame_d)

# Each command once for its output and peak memory (kB), then timed.
for name in "${order[@]}"; do
  /usr/bin/time -f %M -o "$name.mem" ${commands[$name]} >/dev/null
done
args=()
for name in "${order[@]}"; do args+=(--command-name "$name" "${commands[$name]}"); done
hyperfine -N --style none --warmup 1 --runs "$runs" --export-json times.json "${args[@]}" >/dev/null

SIMD_PATH=$path python3 - <<'PY'
import json, os
results = {r["command"]: r["median"] for r in json.load(open("times.json"))["results"]}
mem = {n: int(open(n + ".mem").read().split()[-1]) for n in results}
size = {"zovik_e": "z256.zk7", "command_e": "c256.zk7", "zovik_e255": "z255.zk7", "flac_e": "speech.flac", "lame_e": "speech.mp3"}
rows = [("zovik402 e", "zovik_e", "flac_e"), ("zovik encode", "command_e", "zovik_e"), ("zovik402 d", "zovik_d", "flac_d"),
        ("zovik402 e -ws255", "zovik_e255", "flac_e"), ("zovik402 d (-ws255)", "zovik_d255", "flac_d"),
        ("flac -5", "flac_e", None), ("flac -d", "flac_d", None),
        ("lame -b 64", "lame_e", None), ("lame --decode", "lame_d", None)]
print("input: speech.wav, %.1f MB, %s" % (os.path.getsize("speech.wav") / 1e6, "16-bit mono 22050 Hz"))
print("transform path: %s" % os.environ["SIMD_PATH"])
print("%-22s %10s %10s %12s %10s" % ("command", "median s", "peak MB", "output MB", "vs flac"))
for label, name, ref in rows:
    out = ("%.2f" % (os.path.getsize(size[name]) / 1e6)) if name in size else ""
    ratio = ("%.2f" % (results[name] / results[ref])) if ref else ""
    print("%-22s %10.3f %10.1f %12s %10s" % (label, results[name], mem[name] / 1024, out, ratio))
print("targets: e at most 0.25 of flac -5, d at most 0.35 of flac -d; -ws255 e at most 0.80, its d at most 0.50;")
print("         zovik encode at most 1.00 of zovik402 e (its 'vs flac' column is against zovik402 e)")
PY

# Many files: pieces of 30 s of the speech, at staggered offsets (they may
# overlap), encoded by one zovik encode run on every processor, by one on a
# single thread (-j 1: the scaling without process start-ups), by as many
# independent -j 1 processes as there are processors (what the machine
# itself allows), and by a loop of zovik402 runs. Every run writes new files.
rm -rf many && mkdir -p many
piece=30
total=$(python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() // w.getframerate())' speech.wav)
span=$((total > piece ? total - piece : 1))
for i in $(seq 1 "$files"); do sox speech.wav "many/$i.wav" trim "$(((i * 37) % span))" "$piece"; done
per_process=$(((files + $(nproc) - 1) / $(nproc)))
hyperfine -N --style none --warmup 1 --runs "$runs" --export-json many.json --prepare "bash -c 'rm -rf many-out && mkdir many-out'" \
  --command-name parallel "bash -c '$command encode -q -d many-out many/*.wav'" \
  --command-name single "bash -c '$command encode -q -j 1 -d many-out many/*.wav'" \
  --command-name processes "bash -c 'ls many/*.wav | xargs -P $(nproc) -n $per_process $command encode -q -j 1 -d many-out'" \
  --command-name loop "bash -c 'for f in many/*.wav; do $zovik e \$f many-out/x.zk7 >/dev/null; done'" >/dev/null
python3 - "$files" "$(nproc)" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open("many.json"))["results"]}
files, processors = sys.argv[1], int(sys.argv[2])
scaling = results["single"] / results["parallel"]
print("%s files: zovik encode -j %d %.3f s, -j 1 %.3f s: %.1fx, %.2f of the processor count (target 0.70)"
      % (files, processors, results["parallel"], results["single"], scaling, scaling / processors))
print("%s files: %d independent zovik encode -j 1 processes %.3f s: %.2f of the processor count"
      % (files, processors, results["processes"], results["single"] / results["processes"] / processors))
print("%s files: a loop of zovik402 e %.3f s, %.1fx the time of zovik encode -j %d"
      % (files, results["loop"], results["loop"] / results["parallel"], processors))
PY
