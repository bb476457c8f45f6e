#!/usr/bin/env bash
# The benchmarks' input, made in the current folder: speech.wav, speech
# read by espeak-ng from a generated text, 16-bit mono at 22,050 Hz, cut to
# MINUTES minutes. Kept while its length is the one asked for.
# Usage: tools/make_speech.sh MINUTES
set -euo pipefail
minutes=$1
if [ -f speech.wav ] && [ "$(cat speech.minutes 2>/dev/null)" = "$minutes" ]; then exit 0; fi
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
