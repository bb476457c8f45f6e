#!/usr/bin/env bash
# A section of tools/benchmark.sh (run by it, from its audio folder, with its
# BENCH_ variables): what the tuned encoder (zovik encode --best, --lambda)
# buys in size, SNR and segmental SNR on the benchmark's speech and on a
# microphone recording, and how fast it runs, on one file and with -j over
# the benchmark's short files.
#
# The recording: the voice prompts alsa-utils ships (a person reading the
# loudspeaker names, recorded with a microphone at 48 kHz), one after
# another, at 16 kHz. Sizes and SNRs come from tuned_quality, which checks
# each stream's decoding against the encoder's prediction; speeds from
# zovik encode, as real time over the median time.
set -euo pipefail
cmake --build "$BENCH_BUILD" -j"$(nproc)" --target zovik tuned_quality >/dev/null
command=$BENCH_BUILD/cmd/zovik
prompts=/usr/share/sounds/alsa
if [ ! -f recording.wav ]; then
  if [ ! -d "$prompts" ]; then
    echo "tuned encoder: no microphone recording without alsa-utils' voice prompts ($prompts); skipped"
    exit 0
  fi
  sox "$prompts"/Front_Center.wav "$prompts"/Front_Left.wav "$prompts"/Front_Right.wav "$prompts"/Rear_Center.wav \
    "$prompts"/Rear_Left.wav "$prompts"/Rear_Right.wav "$prompts"/Side_Left.wav "$prompts"/Side_Right.wav \
    -r 16000 -b 16 -c 1 recording.wav
fi
cp -f "$BENCH_SPEECH" tuned-speech.wav
levels=(best 2 4 8 16)
for input in tuned-speech recording; do
  "$BENCH_BUILD/tools/tuned_quality" "$input.wav" "${levels[@]}" >"$input.quality"
done
python3 - <<'PY'
print("tuned encoder: size and quality (SNR and segmental SNR of the decoded 8-bit samples against the 8-bit input)")
print("%-10s %-12s %9s %8s %7s %9s %8s %7s %7s" % ("input", "encoder", "bytes", "kbit/s", "size", "SNR dB", "gain", "segSNR", "window"))
for name in ("tuned-speech", "recording"):
    rows = [line.split() for line in open(name + ".quality")]
    base = rows[0]
    for row in rows:
        label = {"historical": "zovik402 e", "best": "--best"}.get(row[0], row[0].replace("lambda-", "--lambda "))
        print("%-10s %-12s %9s %8s %+6.1f%% %9s %+7.2f %7s %7s" % (name.replace("tuned-", ""), label, row[1], row[2],
              100 * (int(row[1]) / int(base[1]) - 1), row[3], float(row[3]) - float(base[3]), row[4], row[5]))
print("targets: --best at least +1.5 dB at no more than 3% more bytes (or a level at least 18% smaller at no less SNR)")
PY
echo
echo "seconds of sound: speech $(soxi -D tuned-speech.wav), recording $(soxi -D recording.wav);" \
  "real time is those over the median wall time (target: --best at least 100x on one core)"
fresh="sh:rm -rf tuned-out && mkdir tuned-out"
python3 "$BENCH_ROUNDS" --runs "$BENCH_RUNS" --title "tuned encoder: speed" \
  --cmd "speech --best" "$command encode -q -f -T 1 -o best.zk7 --best tuned-speech.wav" \
  --cmd "speech --lambda 8" "$command encode -q -f -T 1 -o l8.zk7 --lambda 8 tuned-speech.wav" \
  --cmd "recording --best" "$command encode -q -f -T 1 -o rbest.zk7 --best recording.wav" \
  --cmd "recording, default encoder" "$command encode -q -f -T 1 -o r256.zk7 recording.wav" \
  --cmd "short files --best -j $(nproc)" "sh:$command encode -q --best -d tuned-out many/*.wav" \
  --prepare "short files --best -j $(nproc)" "$fresh" \
  --cmd "short files --best -j 1" "sh:$command encode -q --best -j 1 -d tuned-out many/*.wav" \
  --prepare "short files --best -j 1" "$fresh" \
  --ratio "--best -j $(nproc) / -j 1" "short files --best -j $(nproc)" "short files --best -j 1" \
  --ratio "--best -j $(nproc) / -j 1" "short files --best -j $(nproc)" "short files --best -j 1" --cpu
