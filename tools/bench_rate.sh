#!/usr/bin/env bash
# How closely the tuned encoder meets the size it is asked for, and how fast
# --best runs on inputs of every length: a section of tools/benchmark.sh
# (run by it with its BENCH_ variables), which runs alone too.
#
# Sizes: for each input, `zovik encode --best` against the historical
# encoder's size, and `--bitrate` at 8, 12 and 16 kbit/s against that rate
# (the whole file counted, header included), both from the file, which is
# coded whole a few times to find one lambda for the rate, and from a pipe,
# coded once with lambda steered as it goes. A rate above what the finest
# trade-off spends on the sound cannot be met; it is shown, and marked.
# The inputs: the benchmark's speech (espeak-ng, 22050 Hz) cut to 14 and
# 30 s and whole, and recordings from Debian packages the tuning never
# used: speech-dispatcher's test message (a speech synthesiser), a cheer
# and three game tunes of tuxtype-data, a piano rag of emscripten's tests,
# three loops and pads of sonic-pi-samples and a flute and a choir pad of
# lmms-common (those absent are skipped); several fade out or end in
# silence.
#
# Speed: `zovik encode -j 1 --best` on the speech cut to 2, 5 and 30 s and
# whole, in rounds that alternate it with the historical encoder on the
# same file, so that both meet the same load; real time over the median
# wall time, and over the median processor time of the process.
#
# Needs: sox, espeak-ng, python3. Environment: BENCH_DIR (the audio; the
# benchmark's by default), BENCH_RUNS (rounds, default 7), BENCH_BUILD (the
# built tree; build-bench by default, where the command is built if
# missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=${BENCH_DIR:-$root/build-bench/data}
rounds=${BENCH_RUNS:-7}
build=${BENCH_BUILD:-$root/build-bench}
command=$build/cmd/zovik
if [ ! -x "$command" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target zovik >/dev/null
fi
mkdir -p "$work/rates"
cd "$work/rates"

# The speech: the benchmark's when it is there, otherwise three minutes
# read from a generated text.
if [ -f ../speech.wav ]; then
  cp ../speech.wav speech-long.wav
elif [ ! -f speech-long.wav ]; then
  python3 - >text.txt <<'PY'
import random
random.seed(1)
words = ("the quick brown fox jumps over a lazy dog while seven rivers run past the old mill "
         "music and speech share one narrow channel so every number counts twice in the evening "
         "signal block window transform coefficient keyboard mountain history science nature").split()
print(" ".join(" ".join(random.choice(words) for _ in range(random.randint(5, 14))) + "." for _ in range(60)))
PY
  espeak-ng -f text.txt -w speech-full.wav
  sox speech-full.wav -r 22050 -b 16 -c 1 speech-long.wav trim 0 180
  rm -f speech-full.wav
fi
for seconds in 2 5 14 30; do sox speech-long.wav "speech-$seconds.wav" trim 0 "$seconds"; done

held_out=(
  message:/usr/share/sounds/speech-dispatcher/dummy-message.wav
  cheer:/usr/share/tuxtype/sounds/cheer.wav
  tuxi:/usr/share/tuxtype/sounds/tuxi.ogg
  chiptune:/usr/share/tuxtype/sounds/chiptune2.ogg
  raindrops:/usr/share/tuxtype/sounds/amidst_the_raindrops.ogg
  entertainer:/usr/share/emscripten/tests/sounds/the_entertainer.ogg
  tabla:/usr/share/sonic-pi/samples/loop_tabla.flac
  guitar:/usr/share/sonic-pi/samples/guit_em9.flac
  glass:/usr/share/sonic-pi/samples/ambi_glass_hum.flac
  flute:/usr/share/lmms/samples/instruments/flute01.ogg
  chorus:/usr/share/lmms/samples/stringsnpads/chorus02.ogg
)
inputs=(speech-14 speech-30 speech-long)
for entry in "${held_out[@]}"; do
  name=${entry%%:*}
  source=${entry#*:}
  [ -f "$source" ] || continue
  [ -f "$name.wav" ] || sox "$source" -r 22050 -b 16 -c 1 "$name.wav"
  inputs+=("$name")
done

rates=(8 12 16)
for input in "${inputs[@]}"; do
  "$command" encode -q -f -j 1 -o "$input.historical.zk7" "$input.wav"
  "$command" encode -q -f -j 1 --best -o "$input.best.zk7" "$input.wav"
  # The finest trade-off the steering reaches: what the sound can use.
  "$command" encode -q -f -j 1 --lambda 0.0625 -o "$input.finest.zk7" "$input.wav"
  for rate in "${rates[@]}"; do
    "$command" encode -q -f -j 1 --bitrate "$rate" -o "$input.$rate.zk7" "$input.wav"
    cat "$input.wav" | "$command" encode -q -f -j 1 --bitrate "$rate" -o "$input.$rate.pipe.zk7" -
  done
done
python3 - "${rates[*]}" "${inputs[@]}" <<'PY'
import os, sys, wave
rates = [float(r) for r in sys.argv[1].split()]
worst = []
print()
print("tuned encoder: size asked and got (whole files; kbit/s over the input's length)")
print("%-12s %7s %-10s %10s %10s %8s %10s %8s" % ("input", "seconds", "mode", "asked", "got", "error",
                                                  "pipe got", "error"))
for name in sys.argv[2:]:
    w = wave.open(name + ".wav")
    seconds = w.getnframes() / w.getframerate()
    size = lambda what: os.path.getsize("%s.%s.zk7" % (name, what))
    historical, best = size("historical"), size("best")
    print("%-12s %7.1f %-10s %10d %10d %+7.2f%%" % (name, seconds, "--best", historical, best,
          100 * (best / historical - 1)))
    finest = size("finest") * 8 / seconds / 1000
    misses = []
    for rate in rates:
        got = size("%g" % rate) * 8 / seconds / 1000
        piped = size("%g.pipe" % rate) * 8 / seconds / 1000
        note = "  (the sound uses at most %.1f)" % finest if rate > 0.98 * finest else ""
        if not note and seconds > 10:
            misses.append(abs(got / rate - 1))
        print("%-12s %7.1f %-10s %10.2f %10.2f %+7.2f%% %10.2f %+7.2f%%%s" % (name, seconds, "--bitrate", rate,
              got, 100 * (got / rate - 1), piped, 100 * (piped / rate - 1), note))
    if misses:
        worst.append((max(misses), name))
if worst:
    print("--bitrate from files over 10 s, at rates the sound can use: worst miss %.2f%% (%s)" %
          (100 * max(worst)[0], max(worst)[1]))
print("targets: --best within 1% beyond the look-ahead (about 6 s at 22050 Hz); --bitrate within 2% beyond 10 s")
PY

# Speed, alternating with the historical encoder round by round: real time
# over the median wall time, and over the median processor time (user and
# system) of the whole process, which a loaded machine inflates less.
python3 - "$command" "$rounds" speech-2 speech-5 speech-30 speech-long <<'PY'
import os, statistics, subprocess, sys, time, wave
command, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def timed(args):
    start = time.perf_counter()
    child = subprocess.Popen(args)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: " + " ".join(args))
    return wall, usage.ru_utime + usage.ru_stime
print()
print("tuned encoder: --best on one core (-j 1), rounds alternating with the historical encoder")
print("%-12s %8s %10s %10s %10s %10s %10s" % ("input", "seconds", "--best s", "x real", "cpu s", "x cpu", "default s"))
for name in names:
    w = wave.open(name + ".wav")
    seconds = w.getnframes() / w.getframerate()
    best_args = [command, "encode", "-q", "-f", "-j", "1", "--best", "-o", "speed-best.zk7", name + ".wav"]
    plain_args = [command, "encode", "-q", "-f", "-j", "1", "-o", "speed-plain.zk7", name + ".wav"]
    timed(best_args), timed(plain_args)  # warm-up
    best, best_cpu, plain = [], [], []
    for _ in range(rounds):
        wall, cpu = timed(best_args)
        best.append(wall)
        best_cpu.append(cpu)
        plain.append(timed(plain_args)[0])
    b, c, p = statistics.median(best), statistics.median(best_cpu), statistics.median(plain)
    print("%-12s %8.1f %10.4f %9.0fx %10.4f %9.0fx %10.4f" % (name, seconds, b, seconds / b, c, seconds / c, p))
print("target: --best at least 100x real time on one core for inputs of any length (whole process, start included)")
PY
