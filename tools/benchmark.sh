#!/usr/bin/env bash
# Times ZOVIK against the tools users would pick instead (flac, lame) on one
# long speech recording, in alternating rounds (tools/bench_rounds.py), and
# prints the medians and the medians and spreads of the ratios to flac: the
# historical programs on one thread, then the zovik command on one thread
# and on BENCH_THREADS threads, then `zovik encode -j` over many short files
# against -j 1 (processor time per file). Then it runs every section script
# tools/bench_*.sh there is, in name order, with the same build and audio
# (see "Sections" below).
#
# Needs: espeak-ng, sox, flac, lame, python3, /usr/bin/time.
# Environment: BENCH_DIR (where the audio goes), BENCH_RUNS (counted rounds,
# default 7), BENCH_MINUTES (default 14), BENCH_THREADS (default 4),
# BENCH_FILES (short files for -j, default 600), BENCH_CMAKE_ARGS (more
# configure arguments for the build-bench folder).
#
# Sections: each tools/bench_*.sh is run as `bash SCRIPT` from the audio
# folder, with BENCH_ROOT (the checkout), BENCH_BUILD (the built tree), BENCH_DIR (that folder),
# BENCH_RUNS, BENCH_ROUNDS (the timer: "$BENCH_ROUNDS" --cmd ...) and
# BENCH_SPEECH (the speech file) in its environment; it builds any target of
# its own with `cmake --build "$BENCH_BUILD" --target ...`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BENCH_RUNS:-7}
minutes=${BENCH_MINUTES:-14}
threads=${BENCH_THREADS:-4}
files=${BENCH_FILES:-600}
build=$root/build-bench
work=${BENCH_DIR:-$build/data}
rounds=$root/tools/bench_rounds.py

# shellcheck disable=SC2086 # BENCH_CMAKE_ARGS is a list of arguments
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF ${BENCH_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target zovik402 zovik simd_path >/dev/null
zovik=$build/zovik402
command=$build/cmd/zovik
mkdir -p "$work"
cd "$work"

# The input: speech read by espeak-ng, as every benchmark takes it.
"$root/tools/make_speech.sh" "$minutes"
# The streams the decoders read, made once before any timing.
"$zovik" e speech.wav z256.zk7 >/dev/null
"$zovik" e -ws255 speech.wav z255.zk7 >/dev/null
flac -5 -f -s speech.wav -o speech.flac
lame -b 64 --quiet speech.wav speech.mp3

echo "input: speech.wav, $minutes minutes of 16-bit mono speech at 22050 Hz ($(stat -c %s speech.wav) bytes);" \
  "z256.zk7 $(stat -c %s z256.zk7), z255.zk7 $(stat -c %s z255.zk7), speech.flac $(stat -c %s speech.flac)," \
  "speech.mp3 $(stat -c %s speech.mp3) bytes"
echo "transform path: $("$build/tools/simd_path"); processors: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

python3 "$rounds" --runs "$runs" --title "one thread: the historical programs against flac and lame" \
  --cmd "zovik402 e" "$zovik e speech.wav o256.zk7" \
  --cmd "zovik402 d" "$zovik d z256.zk7 o256.wav" \
  --cmd "zovik402 e -ws255" "$zovik e -ws255 speech.wav o255.zk7" \
  --cmd "zovik402 d (-ws255)" "$zovik d z255.zk7 o255.wav" \
  --cmd "flac -5" "flac -5 -f -s speech.wav -o o.flac" \
  --cmd "flac -d" "flac -d -f -s speech.flac -o oflac.wav" \
  --cmd "lame -b 64" "lame -b 64 --quiet speech.wav o.mp3" \
  --cmd "lame --decode" "lame --decode --quiet speech.mp3 olame.wav" \
  --ratio "e / flac -5" "zovik402 e" "flac -5" --at-most 0.14 \
  --ratio "d / flac -d" "zovik402 d" "flac -d" --at-most 0.24 \
  --ratio "e -ws255 / flac -5" "zovik402 e -ws255" "flac -5" --at-most 0.22 \
  --ratio "d (-ws255) / flac -d" "zovik402 d (-ws255)" "flac -d" --at-most 0.28 \
  --ratio "lame -b 64 / flac -5" "lame -b 64" "flac -5" \
  --ratio "lame --decode / flac -d" "lame --decode" "flac -d"
echo

python3 "$rounds" --runs "$runs" --title "the zovik command on one file: 1 and $threads threads (-T) against flac" \
  --cmd "encode -T 1" "$command encode -q -f -T 1 -o c1.zk7 speech.wav" \
  --cmd "encode -T $threads" "$command encode -q -f -T $threads -o cn.zk7 speech.wav" \
  --cmd "encode -w 255 -T 1" "$command encode -q -f -T 1 -w 255 -o c1-255.zk7 speech.wav" \
  --cmd "encode -w 255 -T $threads" "$command encode -q -f -T $threads -w 255 -o cn-255.zk7 speech.wav" \
  --cmd "decode -T 1" "$command decode -q -f -T 1 -o c1.wav z256.zk7" \
  --cmd "decode -T $threads" "$command decode -q -f -T $threads -o cn.wav z256.zk7" \
  --cmd "decode -T $threads (-ws255)" "$command decode -q -f -T $threads -o cn-255.wav z255.zk7" \
  --cmd "zovik402 e" "$zovik e speech.wav o256.zk7" \
  --cmd "flac -5" "flac -5 -f -s speech.wav -o o.flac" \
  --cmd "flac -d" "flac -d -f -s speech.flac -o oflac.wav" \
  --ratio "encode -T 1 / flac -5" "encode -T 1" "flac -5" \
  --ratio "encode -T $threads / flac -5" "encode -T $threads" "flac -5" \
  --ratio "encode -w 255 -T 1 / flac -5" "encode -w 255 -T 1" "flac -5" \
  --ratio "encode -w 255 -T $threads / flac -5" "encode -w 255 -T $threads" "flac -5" --at-most 0.10 \
  --ratio "decode -T 1 / flac -d" "decode -T 1" "flac -d" \
  --ratio "decode -T $threads / flac -d" "decode -T $threads" "flac -d" --at-most 0.12 \
  --ratio "decode -T $threads (-ws255) / flac -d" "decode -T $threads (-ws255)" "flac -d" \
  --ratio "encode -T 1 / zovik402 e" "encode -T 1" "zovik402 e" --at-most 1.00
for output in c1 cn; do cmp -s "$output.zk7" z256.zk7 || { echo "zovik encode wrote other bytes than zovik402 e"; exit 1; }; done
for output in c1-255 cn-255; do cmp -s "$output.zk7" z255.zk7 || { echo "zovik encode -w 255 wrote other bytes"; exit 1; }; done
cmp -s c1.wav cn.wav || { echo "zovik decode on $threads threads wrote other bytes"; exit 1; }
echo

# Many short files: five-second pieces of the speech at staggered offsets,
# encoded and decoded by one zovik run on every processor and by one on a
# single worker (-j 1): the processor time per file of the two, which is
# what sharing the machine among workers costs. Every run writes new files.
# The same runs with the outputs spread over as many directories as there
# are workers (consecutive files in different ones, each output beside its
# input) show what is the file system's own: naming a file takes its
# directory's lock, which the workers writing into one directory queue for.
if [ "$(cat many/count 2>/dev/null)" != "$files" ]; then
  rm -rf many && mkdir -p many
  span=$((minutes * 60 - 5))
  for i in $(seq 1 "$files"); do sox speech.wav "many/$i.wav" trim "$(((i * 37) % span))" 5; done
  for i in $(seq 1 "$files"); do "$zovik" e "many/$i.wav" "many/$i.zk7" >/dev/null; done
  echo "$files" >many/count
fi
jobs=$(nproc)
if [ "$(cat many-spread/count 2>/dev/null)" != "$files $jobs" ]; then
  rm -rf many-spread
  for i in $(seq 1 "$files"); do
    mkdir -p "many-spread/e$((i % jobs))" "many-spread/d$((i % jobs))"
    ln "many/$i.wav" "many-spread/e$((i % jobs))/$i.wav"
    ln "many/$i.zk7" "many-spread/d$((i % jobs))/$i.zk7"
    echo "many-spread/e$((i % jobs))/$i.wav" >>many-spread/e.list
    echo "many-spread/d$((i % jobs))/$i.zk7" >>many-spread/d.list
  done
  echo "$files $jobs" >many-spread/count
fi
fresh="sh:rm -rf many-out && mkdir many-out"
python3 "$rounds" --runs "$runs" --title "$files files of 5 s: -j $jobs against -j 1" \
  --cmd "encode -j $jobs" "sh:$command encode -q -j $jobs -d many-out many/*.wav" --prepare "encode -j $jobs" "$fresh" \
  --cmd "encode -j 1" "sh:$command encode -q -j 1 -d many-out many/*.wav" --prepare "encode -j 1" "$fresh" \
  --cmd "decode -j $jobs" "sh:$command decode -q -j $jobs -d many-out many/*.zk7" --prepare "decode -j $jobs" "$fresh" \
  --cmd "decode -j 1" "sh:$command decode -q -j 1 -d many-out many/*.zk7" --prepare "decode -j 1" "$fresh" \
  --cmd "spread encode -j $jobs" "sh:$command encode -q -j $jobs \$(cat many-spread/e.list)" \
  --prepare "spread encode -j $jobs" "sh:rm -f many-spread/e*/*.zk7" \
  --cmd "spread encode -j 1" "sh:$command encode -q -j 1 \$(cat many-spread/e.list)" \
  --prepare "spread encode -j 1" "sh:rm -f many-spread/e*/*.zk7" \
  --cmd "spread decode -j $jobs" "sh:$command decode -q -j $jobs \$(cat many-spread/d.list)" \
  --prepare "spread decode -j $jobs" "sh:rm -f many-spread/d*/*.wav" \
  --cmd "spread decode -j 1" "sh:$command decode -q -j 1 \$(cat many-spread/d.list)" \
  --prepare "spread decode -j 1" "sh:rm -f many-spread/d*/*.wav" \
  --ratio "encode -j $jobs / -j 1" "encode -j $jobs" "encode -j 1" --cpu --at-most 1.10 \
  --ratio "decode -j $jobs / -j 1" "decode -j $jobs" "decode -j 1" --cpu --at-most 1.10 \
  --ratio "encode -j $jobs / -j 1" "encode -j $jobs" "encode -j 1" \
  --ratio "decode -j $jobs / -j 1" "decode -j $jobs" "decode -j 1" \
  --ratio "$jobs directories: encode -j $jobs / -j 1" "spread encode -j $jobs" "spread encode -j 1" --cpu \
  --ratio "$jobs directories: decode -j $jobs / -j 1" "spread decode -j $jobs" "spread decode -j 1" --cpu
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

export BENCH_ROOT=$root BENCH_BUILD=$build BENCH_DIR=$work BENCH_RUNS=$runs BENCH_ROUNDS=$rounds BENCH_SPEECH=$work/speech.wav
for section in "$root"/tools/bench_*.sh; do
  [ -f "$section" ] || continue
  echo
  bash "$section"
done
