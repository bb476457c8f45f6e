#!/usr/bin/env bash
# Times ZOVIK against the tools users would pick instead (flac, lame) on the
# same long speech recording, and prints medians, peak memory, sizes and the
# ratios of ZOVIK's times to flac's on one screen; then the zovik command on
# the same file against zovik402, and `zovik encode -j` over many files
# against -j 1, against independent processes and against a loop running
# zovik402 on each; then what the tuned encoder (zovik encode --best,
# --lambda) buys in size, SNR and segmental SNR on that speech and on a
# microphone recording, and how fast it runs; last, tools/quality_table.sh.
#
# Needs: espeak-ng, sox, flac, lame, hyperfine, python3, /usr/bin/time,
# alsa-utils (its voice prompts are the recording), python3-numpy, and for
# the held-out recordings speech-dispatcher, tuxtype-data, emscripten,
# sonic-pi-samples and lmms-common.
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
cmake --build build-bench -j"$(nproc)" --target zovik402 zovik simd_path tuned_quality >/dev/null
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

# The tuned encoder. The recording: the voice prompts alsa-utils ships (a
# person reading the loudspeaker names, recorded with a microphone at 48
# kHz), one after another, at 16 kHz. Sizes and SNRs come from
# tuned_quality, which checks each stream's decoding against the encoder's
# prediction; speeds from zovik encode, as real time over the median time.
prompts=/usr/share/sounds/alsa
if [ ! -f recording.wav ]; then
  sox "$prompts"/Front_Center.wav "$prompts"/Front_Left.wav "$prompts"/Front_Right.wav "$prompts"/Rear_Center.wav \
    "$prompts"/Rear_Left.wav "$prompts"/Rear_Right.wav "$prompts"/Side_Left.wav "$prompts"/Side_Right.wav \
    -r 16000 -b 16 -c 1 recording.wav
fi
levels=(best 2 4 8 16)
for input in speech recording; do
  "$root/build-bench/tools/tuned_quality" "$input.wav" "${levels[@]}" >"$input.quality"
done
hyperfine -N --style none --warmup 1 --runs "$runs" --export-json tuned.json \
  --command-name speech_best "$command encode -q -f -o best.zk7 --best speech.wav" \
  --command-name speech_lambda8 "$command encode -q -f -o l8.zk7 --lambda 8 speech.wav" \
  --command-name recording_best "$command encode -q -f -o rbest.zk7 --best recording.wav" \
  --command-name recording_default "$command encode -q -f -o r256.zk7 recording.wav" >/dev/null
hyperfine -N --style none --warmup 1 --runs "$runs" --export-json tuned-many.json \
  --prepare "bash -c 'rm -rf many-out && mkdir many-out'" \
  --command-name parallel "bash -c '$command encode -q --best -d many-out many/*.wav'" \
  --command-name single "bash -c '$command encode -q --best -j 1 -d many-out many/*.wav'" >/dev/null
python3 - "$files" "$(nproc)" "$piece" <<'PY'
import json, sys, wave
files, processors, piece = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
times = {r["command"]: r["median"] for r in json.load(open("tuned.json"))["results"]}
def seconds(name):
    w = wave.open(name + ".wav")
    return w.getnframes() / w.getframerate()
print()
print("tuned encoder: size and quality (SNR and segmental SNR of the decoded 8-bit samples against the 8-bit input)")
print("%-10s %-12s %9s %8s %7s %9s %8s %7s %7s" % ("input", "encoder", "bytes", "kbit/s", "size", "SNR dB", "gain", "segSNR", "window"))
for name in ("speech", "recording"):
    rows = [line.split() for line in open(name + ".quality")]
    base = rows[0]
    for row in rows:
        label = {"historical": "zovik402 e", "best": "--best"}.get(row[0], row[0].replace("lambda-", "--lambda "))
        print("%-10s %-12s %9s %8s %+6.1f%% %9s %+7.2f %7s %7s" % (name, label, row[1], row[2],
              100 * (int(row[1]) / int(base[1]) - 1), row[3], float(row[3]) - float(base[3]), row[4], row[5]))
print("tuned encoder: speed on one core (real time / median time)")
for name, label in (("speech_best", "speech --best"), ("speech_lambda8", "speech --lambda 8"),
                    ("recording_best", "recording --best"), ("recording_default", "recording, default encoder")):
    source = name.split("_")[0]
    print("  %-28s %8.3f s  %7.0fx real time" % (label, times[name], seconds(source) / times[name]))
many = {r["command"]: r["median"] for r in json.load(open("tuned-many.json"))["results"]}
scaling = many["single"] / many["parallel"]
print("  %s files of %d s, --best -j %d: %.3f s, -j 1: %.3f s: %.1fx, %.2f of the processor count; %.0fx real time"
      % (files, piece, processors, many["parallel"], many["single"], scaling, scaling / processors,
         int(files) * piece / many["parallel"]))
print("targets: --best at least +1.5 dB at no more than 3% more bytes (or a level at least 18% smaller at no less SNR);")
print("         --best at least 100x real time on one core")
PY

# The same encoders by five measures, on these two and on held-out recordings.
bash "$root/tools/quality_table.sh" "$root/build-bench" "$work"
