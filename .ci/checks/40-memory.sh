#!/usr/bin/env bash
# Constant memory: encoding and decoding thirty minutes of audio, with
# zovik402 and with the zovik command (also resampling), must peak at the
# same resident size as one second, within a few hundred kilobytes
# (ZOVIK_MEMORY_SLACK_KB, 300 by default); so must the tuned encoder
# against ten seconds (beyond the first seconds, over which it chooses its
# window size), --bitrate from a file and from a pipe among them, and
# resampling at the largest ratio --rate allows, ten minutes at 1000 Hz
# against one second. The command's runs are on one
# thread (-T 1), and again on four against twenty seconds: each thread
# holds two jobs of blocks, which a stream uses in turn, so twenty seconds
# have touched all of them. Prints the peaks (GNU time's %M, in kilobytes)
# and the running times.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build  # the release build that tools/test.sh made
slack_kb=${ZOVIK_MEMORY_SLACK_KB:-300}

cmake --build "$build" -j"$(nproc)" --target zovik402 zovik >/dev/null
program=$build/zovik402

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for length in 1 10 20 1800; do
  sox -R -n -r 22050 -b 16 -c 1 "$work/$length.wav" synth "$length" sine 100-4000 sine 300 remix - vol 0.7
done
# The largest ratio --rate allows: from the lowest rate resampled to the
# highest a .zk7 file holds, 65.535 levels out for each level in.
for length in 1 600; do
  sox -R -n -r 1000 -b 16 -c 1 "$work/low$length.wav" synth "$length" sine 50-450 vol 0.7
done

# smallest_peak <arguments>: the program's smallest peak over three runs, so
# that the few hundred kilobytes one run's start-up may vary by (the same for
# one second as for thirty minutes) do not decide; leaves the last run's
# time in run.time.
smallest_peak() {
  local smallest=""
  for _ in 1 2 3; do
    /usr/bin/time -o "$work/run.time" -f '%M %e' "$program" "$@" >/dev/null
    local kb
    read -r kb _ <"$work/run.time"
    if [ -z "$smallest" ] || [ "$kb" -lt "$smallest" ]; then smallest=$kb; fi
  done
  echo "$smallest"
}

# compare <label> <arguments for 1 s> -- <arguments for 30 min>: runs the
# program on both, prints the peaks and fails when they differ too much.
failed=0
compare() {
  local label=$1
  shift
  local short=() long=()
  while [ "$1" != -- ]; do short+=("$1"); shift; done
  shift
  long=("$@")
  local short_kb long_kb long_s
  short_kb=$(smallest_peak "${short[@]}")
  long_kb=$(smallest_peak "${long[@]}")
  read -r _ long_s <"$work/run.time"
  printf '%-18s %10s %12s %11s\n' "$label" "$short_kb" "$long_kb" "$long_s"
  if [ $((long_kb - short_kb)) -gt "${allowance_kb:-$slack_kb}" ]; then
    echo "  the long file needs $((long_kb - short_kb)) KB more than the short one"
    failed=1
  fi
}

printf '%-18s %10s %12s %11s\n' run "short (KB)" "30 min (KB)" "30 min (s)"
for window in 256 100; do
  compare "encode -ws$window" e -ws$window "$work/1.wav" "$work/1-$window.zk7" \
    -- e -ws$window "$work/1800.wav" "$work/1800-$window.zk7"
  compare "decode -ws$window" d "$work/1-$window.zk7" "$work/1-$window.wav" \
    -- d "$work/1800-$window.zk7" "$work/1800-$window.wav"
done
program=$build/cmd/zovik
compare "zovik encode" encode -q -f -T 1 -o "$work/c1.zk7" "$work/1.wav" \
  -- encode -q -f -T 1 -o "$work/c1800.zk7" "$work/1800.wav"
compare "zovik decode" decode -q -f -T 1 -o "$work/c1.wav" "$work/c1.zk7" \
  -- decode -q -f -T 1 -o "$work/c1800.wav" "$work/c1800.zk7"
compare "encode -T 4 (20 s)" encode -q -f -T 4 -o "$work/c20.zk7" "$work/20.wav" \
  -- encode -q -f -T 4 -o "$work/c1800.zk7" "$work/1800.wav"
compare "decode -T 4 (20 s)" decode -q -f -T 4 -o "$work/c20.wav" "$work/c20.zk7" \
  -- decode -q -f -T 4 -o "$work/c1800.wav" "$work/c1800.zk7"
compare "zovik --rate" encode -q -f -T 1 --rate 8000 -o "$work/r1.zk7" "$work/1.wav" \
  -- encode -q -f -T 1 --rate 8000 -o "$work/r1800.zk7" "$work/1800.wav"
# libsoxr's start-up varies by a few hundred kilobytes from run to run here
# (6,744 to 7,000 KB for the one-second file); growth with the length, the
# fault this guards against, was 21 MB.
allowance_kb=1024 compare "zovik --rate x65" encode -q -f -T 1 --rate 65535 -o "$work/x1.zk7" "$work/low1.wav" \
  -- encode -q -f -T 1 --rate 65535 -o "$work/x600.zk7" "$work/low600.wav"
compare "zovik --best" encode -q -f --best -o "$work/b10.zk7" "$work/10.wav" \
  -- encode -q -f --best -o "$work/b1800.zk7" "$work/1800.wav"
# --bitrate codes a file whole several times, keeping only sizes between
# the codings, and a pipe once as it comes: neither holds the input. A new
# encoder for each coding leaves the peak varying by some 400 KB from run
# to run (8,312 to 8,884 KB for the ten-second file, 8,688 to 8,720 for
# thirty minutes); holding the input would add 79 MB.
allowance_kb=600 compare "zovik --bitrate" encode -q -f --bitrate 12 -o "$work/k10.zk7" "$work/10.wav" \
  -- encode -q -f --bitrate 12 -o "$work/k1800.zk7" "$work/1800.wav"
program=/bin/sh
compare "--bitrate (pipe)" -c "cat '$work/10.wav' | '$build/cmd/zovik' encode -q -f --bitrate 12 -o '$work/p10.zk7' -" \
  -- -c "cat '$work/1800.wav' | '$build/cmd/zovik' encode -q -f --bitrate 12 -o '$work/p1800.zk7' -"
echo "30 min: $(stat -c %s "$work/1800.wav") bytes of 16-bit WAVE at 22050 Hz," \
  "$(stat -c %s "$work/1800-256.zk7") bytes of .zk7 (-ws256)"
exit "$failed"
