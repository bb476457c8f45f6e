#!/usr/bin/env bash
# The tuned encoder's bytes do not depend on how it was compiled: builds the
# zovik command once more for this very processor (-march=native, which
# brings fused multiply-add and the widest vectors the compiler knows) and
# compares, byte for byte, the streams both builds write for the same
# inputs at the historical size, at several fixed lambdas and quality
# levels, and at fixed bit rates, with the window size chosen and fixed.
# The suite's own test compares the processor paths within one build.
set -euo pipefail
cd "$(dirname "$0")/../.."
native=build-rel-native
default=build  # the release build that tools/test.sh made

cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF -DZOVIK_PLUGINS=OFF \
  -DCMAKE_CXX_FLAGS="-march=native" >/dev/null
cmake --build "$native" -j"$(nproc)" --target zovik >/dev/null
cmake --build "$default" -j"$(nproc)" --target zovik make_sample >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$default/tools/make_sample" "$work/sample.wav"
sox -R -n -r 11025 -b 16 -c 1 "$work/noise.wav" synth 3 pinknoise vol 0.5
sox -R -n -r 8000 -b 16 -c 1 "$work/tones.wav" synth 2 sine 300 sine 2500 remix - vol 0.9
sox -R -n -r 22050 -b 16 -c 1 "$work/sweep.wav" synth 8 sine 50-9000 vol 0.7
espeak-ng -w "$work/voice-full.wav" "The quick brown fox jumps over the lazy dog while seven rivers run past \
the old mill. Music and speech share one narrow channel, so every number counts twice in the evening."
sox "$work/voice-full.wav" -r 22050 -b 16 -c 1 "$work/voice.wav"
# Longer than the look-ahead, so that the window size is chosen on the way.
sox "$work/voice.wav" "$work/voice.wav" "$work/voice.wav" "$work/voice-long.wav"

settings=("--best" "--best -w 200" "--lambda 2" "--lambda 8" "--lambda 30 -w 96" "--quality 7.5"
  "--bitrate 8" "--bitrate 20")
compared=0
for input in sample noise tones sweep voice voice-long; do
  for how in "${settings[@]}"; do
    # shellcheck disable=SC2086 # each setting is one or two options
    "$default/cmd/zovik" encode -q -f $how -o "$work/default.zk7" "$work/$input.wav"
    # shellcheck disable=SC2086
    "$native/cmd/zovik" encode -q -f $how -o "$work/native.zk7" "$work/$input.wav"
    cmp "$work/default.zk7" "$work/native.zk7" ||
      { echo "the -march=native build writes other bytes: $input.wav, $how"; exit 1; }
    compared=$((compared + 1))
  done
done
echo "default and -march=native builds: $compared tuned streams identical"
