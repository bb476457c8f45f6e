#!/usr/bin/env bash
# What the tuned encoder buys, by five measures (tools/quality_measures.py:
# SNR, segmental SNR, noise-to-mask ratio, STOI, noise in pauses), on the
# benchmark's speech and recording and on recordings from Debian packages
# that the tuning never used; then, over those held-out recordings, the
# tuned encoder against the historical one at equal size.
#
#   tools/bench_quality.sh [BUILD_DIR WORK_DIR]
#
# A section of tools/benchmark.sh, which runs it with BENCH_BUILD and
# BENCH_DIR for the two. BUILD_DIR is a configured tree (tools/tuned_quality
# is built there); WORK_DIR holds the benchmark's speech.wav and
# recording.wav (each used when there) and room for the rest.
# Needs sox and Debian's /usr/bin/python3 with numpy. A held-out recording
# whose package is not installed is named and skipped.
# QUALITY_ROWS overrides the encoders (tuned_quality's levels).
set -euo pipefail
build=${1:-$BENCH_BUILD}
work=${2:-$BENCH_DIR}
cmake --build "$build" -j"$(nproc)" --target tuned_quality >/dev/null
measures=$(cd "$(dirname "$0")" && pwd)/quality_measures.py
quality=$build/tools/tuned_quality

# The encoders after the historical one: tuned_quality's levels, one a row.
rows=(${QUALITY_ROWS:-best:snr best:perceptual 4 8 16 32 16:snr})

# The held-out recordings: name, package, file, the rate they are coded at
# (music resampled to 22,050 Hz, speech at its own rate; no dither, so that
# the inputs are the same every time), seconds kept (0: all).
held_out=(
  "dispatcher speech-dispatcher /usr/share/sounds/speech-dispatcher/dummy-message.wav 16000 0"
  "cheer tuxtype-data /usr/share/tuxtype/sounds/cheer.wav 11025 0"
  "tuxi tuxtype-data /usr/share/tuxtype/sounds/tuxi.ogg 22050 0"
  "chiptune tuxtype-data /usr/share/tuxtype/sounds/chiptune2.ogg 22050 0"
  "entertainer emscripten /usr/share/emscripten/tests/sounds/the_entertainer.ogg 22050 0"
  "guitar sonic-pi-samples /usr/share/sonic-pi/samples/guit_em9.flac 22050 0"
  "flute lmms-common /usr/share/lmms/samples/instruments/flute01.ogg 22050 0"
  "chorus lmms-common /usr/share/lmms/samples/stringsnpads/chorus02.ogg 22050 0"
)

mkdir -p "$work/quality"
cd "$work/quality"
inputs=()
for name in speech recording; do
  if [ -f "../$name.wav" ]; then
    inputs+=("$name:tuning")
    ln -sf "../$name.wav" "$name.wav"
  fi
done
for entry in "${held_out[@]}"; do
  read -r name package file rate seconds <<<"$entry"
  if [ ! -f "$file" ]; then
    echo "skipped: $name ($file; apt-get install $package)"
    continue
  fi
  [ -f "$name.wav" ] || sox -D "$file" -r "$rate" -b 16 -c 1 "$name.wav" $([ "$seconds" = 0 ] || echo trim 0 "$seconds")
  inputs+=("$name:held-out")
done

# One line per input and encoder into table.txt: input, set, then
# tuned_quality's encoder, bytes, kbit/s, SNR, segmental SNR and window,
# then quality_measures.py's SNR, segmental SNR (the same two, as a check),
# NMR, STOI and pause noise.
: >table.txt
for input in "${inputs[@]}"; do
  name=${input%%:*}
  set=${input##*:}
  mkdir -p "$name"
  "$quality" --dump "$name" "$name.wav" "${rows[@]}" >"$name/quality.txt"
  decoded=()
  while read -r encoder _; do decoded+=("$name/$encoder.u8"); done <"$name/quality.txt"
  /usr/bin/python3 "$measures" "$(soxi -r "$name.wav")" "$name/input.u8" "${decoded[@]}" >"$name/measures.txt"
  paste -d' ' "$name/quality.txt" "$name/measures.txt" | sed "s/^/$name $set /" >>table.txt
  rm -f "$name"/*.u8
done

/usr/bin/python3 - <<'PY'
rows = []
for line in open("table.txt"):
    name, kind, encoder, size, rate, snr, seg, window, snr2, seg2, nmr, stoi, pause = line.split()
    assert abs(float(snr) - float(snr2)) < 0.02 and abs(float(seg) - float(seg2)) < 0.02, line
    rows.append((name, kind, encoder, size, rate, snr, seg, window, nmr, stoi, pause))
print()
print("tuned encoder: quality by five measures (tools/quality_measures.py; NMR: lower is better, STOI: higher;")
print("pause: RMS error in 20 ms frames of constant input, 8-bit steps)")
print("%-12s %-9s %-26s %8s %7s %7s %7s %7s %7s %7s %6s %4s" % ("input", "set", "encoder", "bytes", "kbit/s", "size",
      "SNR", "segSNR", "NMR", "STOI", "pause", "win"))
def label(encoder):
    if encoder == "historical":
        return "zovik402 e"
    text = encoder.replace("best", "--best").replace("lambda-", "--lambda ")
    return text.replace("-snr", " --tune snr").replace("-perceptual", " --tune perceptual")

base = {}
for r in rows:
    name, kind, encoder, size, rate, snr, seg, window, nmr, stoi, pause = r
    if encoder == "historical":
        base[name] = r
    print("%-12s %-9s %-26s %8s %7s %+6.1f%% %7s %7s %7s %7s %6s %4s" % (name, kind, label(encoder), size, rate,
          100 * (int(size) / int(base[name][3]) - 1), snr, seg, nmr, stoi, pause, window))

def mean(values):
    return sum(values) / len(values) if values else float("nan")

held = sorted({r[0] for r in rows if r[1] == "held-out"})
print()
print("at equal size on the %d held-out recordings, against zovik402 e (mean, and range over the files):" % len(held))
for encoder in ("best-snr", "best-perceptual"):
    picked = [(base[r[0]], r) for r in rows if r[1] == "held-out" and r[2] == encoder]
    if not picked:
        continue
    line = []
    for column, name in ((3, "bytes %"), (5, "SNR dB"), (6, "segSNR dB"), (8, "NMR dB"), (9, "STOI")):
        if column == 3:
            d = [100 * (int(t[3]) / int(h[3]) - 1) for h, t in picked]
        else:
            d = [float(t[column]) - float(h[column]) for h, t in picked]
        form = "%+.3f" if column == 9 else "%+.2f"
        line.append(("%s " + form + " (" + form + ".." + form + ")") % (name, mean(d), min(d), max(d)))
    print("  %-26s %s" % (label(encoder), ", ".join(line)))
for encoder in ("lambda-16", "lambda-16-snr"):
    for kind in ("held-out", "tuning"):
        pauses = [(float(r[10]), r[0]) for r in rows if r[1] == kind and r[2] == encoder and r[10] != "-"]
        if pauses:
            print("  %s: pause noise at most %.3f steps (%s) on the %d %s files with constant frames" %
                  (label(encoder), max(pauses)[0], max(pauses)[1], len(pauses), kind))
print("targets at equal size on held-out files: --best --tune snr at least +2.0 dB SNR, --best --tune perceptual")
print("         at least 2 dB lower NMR than zovik402 e; --lambda 16 pause noise at most 0.1 steps")
PY
