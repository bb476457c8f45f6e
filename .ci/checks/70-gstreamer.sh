#!/usr/bin/env bash
# The GStreamer plug-in in its host, against the historical programs' bytes:
# the typefinder names every .zk7 file and no other; gst-discoverer-1.0 gives
# the exact duration and a seekable stream; decodebin decodes what zovik402 d
# decodes, cut streams included (with a warning on the bus); playbin plays to
# the end; seeks land on the sample; wavparse ! zk7enc writes what zovik
# encode writes; bad input gives errors, never a crash, under AddressSanitizer.
#
# Uses the plug-in and the programs of the release build that tools/test.sh
# made in build/, through GST_PLUGIN_PATH and a private registry; with
# ZOVIK_GST_INSTALLED=1, the installed plug-in instead (the package check).
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source .ci/checks/hosts/common.sh
need_tools "gstreamer1.0-tools and gstreamer1.0-plugins-base-apps" gst-launch-1.0 gst-typefind-1.0 gst-discoverer-1.0
need_built zovik402 cmd/zovik tools/make_sample gst/zk7_seek_check
export GST_REGISTRY=$work/registry.bin
if [ "${ZOVIK_GST_INSTALLED:-0}" = 1 ]; then
  unset GST_PLUGIN_PATH
else
  [ -f "$build/gst/libgstzovik.so" ] || { echo "no GStreamer plug-in in build/gst"; exit 1; }
  export GST_PLUGIN_PATH=$build/gst
fi
gst-inspect-1.0 zk7dec >/dev/null || { echo "GStreamer does not find zk7dec"; exit 1; }
zovik402=$build/zovik402
zovik=$build/cmd/zovik
files=$work/files
mkdir "$files"

# Runs a program on bad input, leaving its status in $status. An error
# posted while gst-launch-1.0 is still setting the pipeline to PAUSED can
# leave it waiting for a preroll that never comes (it does so with
# GStreamer's own parsers too): a timeout after the error is no fault.
run_bad() {
  set +e
  timeout 20 "$@" >>"$work/log" 2>&1
  status=$?
  set -e
  if [ $status = 124 ] && grep -q "^ERROR: from element" "$work/log"; then status=1; fi
  [ $status -le 1 ]
}

# ---- The .zk7 files and the others -----------------------------------------
"$build/tools/make_sample" "$work/speech.wav"
sox "$work/speech.wav" -b 8 "$work/speech8.wav"
for window in 1 37 256; do
  "$zovik402" e -ws$window "$work/speech8.wav" "$files/speech-ws$window.zk7" >/dev/null
done
"$zovik" encode -q --best -o "$files/speech-best.zk7" "$work/speech.wav"
# Cut inside a block, well before the end: what it holds, then silence.
head -c 2000 "$files/speech-ws256.zk7" >"$files/cut.zk7"
sox -n -r 8000 -b 8 -c 1 "$work/short.wav" trim 0 0.01
"$zovik402" e "$work/short.wav" "$files/short.zk7" >/dev/null
zk7s=("$files"/*.zk7)

others=$work/others
mkdir "$others"
cp "$work/speech.wav" "$others/speech.wav"
sox "$work/speech.wav" "$others/speech.aiff"
sox "$work/speech.wav" "$others/speech.flac"
sox "$work/speech.wav" -C 3 "$others/speech.ogg"
if command -v lame >/dev/null; then lame --quiet "$work/speech.wav" "$others/speech.mp3"; fi
head -c 4096 /dev/urandom >"$others/random.bin"

echo "typefinder"
for file in "${zk7s[@]}"; do
  gst-typefind-1.0 "$file" >"$work/log"
  grep -q "audio/x-zk7, rate=(int)[0-9]*, channels=(int)1" "$work/log" ||
    { echo "$file: not named audio/x-zk7"; exit 1; }
done
for file in "$others"/*; do
  gst-typefind-1.0 "$file" >"$work/log" 2>&1 || true
  if grep -q zk7 "$work/log"; then echo "$file: named .zk7"; exit 1; fi
done

echo "discoverer: exact duration, seekable"
for file in "${zk7s[@]}"; do
  expected=$(python3 - "$file" <<'PY'
import struct, sys
rate, samples = struct.unpack('<HI', open(sys.argv[1], 'rb').read()[8:14])
ns = samples * 10**9 // rate
print('%d:%02d:%02d.%09d' % (ns // 3600 // 10**9, ns // 60 // 10**9 % 60, ns // 10**9 % 60, ns % 10**9))
PY
)
  report=$(gst-discoverer-1.0 "$file")
  grep -q "Duration: $expected\$" <<<"$report" || { echo "$file: duration not $expected"; echo "$report"; exit 1; }
  grep -q "Seekable: yes" <<<"$report" || { echo "$file: not seekable"; echo "$report"; exit 1; }
done

echo "decodebin against zovik402 d"
for file in "${zk7s[@]}"; do
  "$zovik402" d "$file" "$work/reference.wav" >/dev/null
  gst-launch-1.0 filesrc location="$file" ! decodebin ! audioconvert ! audio/x-raw,format=U8 ! \
    wavenc ! filesink location="$work/decoded.wav" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
  same_wave "$work/reference.wav" "$work/decoded.wav"
  if [ "$file" = "$files/cut.zk7" ]; then
    grep -q "WARNING: .*zk7dec.*$file ends early" "$work/log" || { echo "no warning for the cut stream"; exit 1; }
  elif grep -q WARNING "$work/log"; then
    cat "$work/log"; exit 1
  fi
done

echo "playbin to the end"
for file in "$files/speech-ws256.zk7" "$files/cut.zk7"; do
  gst-launch-1.0 playbin uri="file://$file" audio-sink="fakesink sync=false" video-sink=fakesink >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
  grep -q "Got EOS from element" "$work/log" || { echo "$file: playbin did not reach the end"; exit 1; }
done

echo "seeks to the sample"
seed=1
for file in "$files"/speech-*.zk7 "$files/cut.zk7"; do
  "$zovik402" d "$file" "$work/reference.wav" >/dev/null
  "$build/gst/zk7_seek_check" "$file" "$work/reference.wav" 100 $((seed++)) >/dev/null
done

echo "wavparse ! zk7enc against zovik encode"
layouts=$work/layouts
mkdir "$layouts"
# Even lengths: wavparse reads no 8-bit data chunk of odd length that lacks
# its pad byte, which sox leaves out.
sox "$work/speech.wav" -b 8 "$layouts/u8-mono.wav" trim 0 2.0
sox "$work/speech.wav" -b 16 -c 2 "$layouts/s16-stereo.wav" remix 1 1v-0.5
sox "$work/speech.wav" -b 24 -c 2 -r 48000 "$layouts/s24-stereo-48k.wav" remix 1 1v0.3
sox "$work/speech.wav" -b 32 "$layouts/s32-mono.wav"
sox "$work/speech.wav" -b 32 -e float -c 3 -r 16000 "$layouts/f32-3ch.wav" remix 1 1v0.5 1v-0.7
sox "$work/speech.wav" -b 64 -e float -c 2 "$layouts/f64-stereo.wav" remix 1v0.9 1
sox "$work/speech.wav" -b 16 -c 6 -r 11025 "$layouts/s16-6ch.wav" remix 1 1 1v0.2 1v-1 1 1v0.5
encode_options=("" "-w 37" "--best" "--best -w 128" "--lambda 20" "--best --tune snr" "--lambda 9 --tune snr")
element_options=("" "window-size=37" "tuned=true" "tuned=true window-size=128" "tuned=true lambda=20"
  "tuned=true tune=snr" "tuned=true lambda=9 tune=snr")
for wave in "$layouts"/*.wav; do
  for i in "${!encode_options[@]}"; do
    # shellcheck disable=SC2086
    "$zovik" encode -q -f ${encode_options[$i]} -o "$work/reference.zk7" "$wave"
    # shellcheck disable=SC2086
    gst-launch-1.0 -q filesrc location="$wave" ! wavparse ! zk7enc ${element_options[$i]} ! \
      filesink location="$work/encoded.zk7"
    cmp "$work/reference.zk7" "$work/encoded.zk7" ||
      { echo "$wave: zk7enc ${element_options[$i]} differs from zovik encode ${encode_options[$i]}"; exit 1; }
  done
done
# Downstream that cannot seek back to the header: the same bytes through a pipe.
gst-launch-1.0 -q filesrc location="$layouts/s16-stereo.wav" ! wavparse ! zk7enc ! fdsink fd=1 | cat >"$work/piped.zk7"
"$zovik" encode -q -f -o "$work/reference.zk7" "$layouts/s16-stereo.wav"
cmp "$work/reference.zk7" "$work/piped.zk7"

# ---- Bad input ---------------------------------------------------------------
bad=$work/bad
make_bad_inputs "$bad" "$files/speech-ws37.zk7"
# A good stream with its blocks scrambled from the middle on.
python3 - "$files/speech-ws256.zk7" "$bad/scrambled.zk7" <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
generator = random.Random(25)
for _ in range(200):
    data[generator.randrange(len(data) // 2, len(data))] ^= 1 << generator.randrange(8)
open(sys.argv[2], 'wb').write(data)
PY
for name in bad-magic window-0 window-300; do
  : >"$work/log"
  run_bad gst-launch-1.0 filesrc location="$bad/$name" ! zk7dec ! fakesink
  [ $status = 1 ] || { echo "$name: no error"; exit 1; }
  grep -q "ERROR: from element .*zk7dec.*: $bad/$name is not a .zk7 stream" "$work/log" ||
    { echo "$name: the error does not name the file"; cat "$work/log"; exit 1; }
done

# Runs the pipelines on every bad input; a status above 1 is a crash.
run_bad_inputs() {
  for file in "$bad"/*; do
    : >"$work/log"
    run_bad gst-launch-1.0 -q filesrc location="$file" ! decodebin ! fakesink sync=false &&
      run_bad gst-launch-1.0 -q filesrc location="$file" ! zk7dec ! fakesink &&
      run_bad gst-discoverer-1.0 "$file" &&
      run_bad gst-typefind-1.0 "$file" || true
    if [ $status -gt 1 ] || grep -q -E "AddressSanitizer|runtime error" "$work/log"; then
      echo "$file: status $status"; cat "$work/log"; exit 1
    fi
  done
}
echo "bad input"
run_bad_inputs

if [ "${ZOVIK_GST_INSTALLED:-0}" != 1 ]; then
  echo "bad input and the seek program's files, under AddressSanitizer and UBSan"
  build_sanitized gstzovik zk7_seek_check
  export GST_PLUGIN_PATH=$PWD/build-gst-san/gst GST_REGISTRY=$work/registry-sanitized.bin
  use_sanitizer_runtimes
  run_bad_inputs
  "$zovik402" d "$files/cut.zk7" "$work/reference.wav" >/dev/null
  build-gst-san/gst/zk7_seek_check "$files/cut.zk7" "$work/reference.wav" 20 3 >/dev/null
  gst-launch-1.0 -q filesrc location="$layouts/f32-3ch.wav" ! wavparse ! zk7enc tuned=true ! \
    filesink location="$work/encoded.zk7"
  unset LD_PRELOAD
  "$zovik" encode -q -f --best -o "$work/reference.zk7" "$layouts/f32-3ch.wav"
  cmp "$work/reference.zk7" "$work/encoded.zk7"
fi
echo "GStreamer plug-in: all passed"
