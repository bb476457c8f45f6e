#!/usr/bin/env bash
# The SoX format module in its host, against the historical programs' bytes:
# soxi gives the header's facts; sox x.zk7 y.wav writes what zovik402 d
# writes; sox in.wav out.zk7 writes what zovik encode writes (the default
# encoder, -C 0 for --best, -C X for --lambda X), to files and pipes;
# resampling and mixing in the same step work; bad input gives errors,
# never a crash, under AddressSanitizer.
#
# SoX 14.4.2 loads its formats from one compiled-in folder and no variable
# moves it, so each sox runs in a private mount namespace where a folder
# holding the system's modules and the one from build/ (or build-gst-san/)
# stands in for it. With ZOVIK_SOX_INSTALLED=1, the installed module is
# used instead (the package check).
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source .ci/checks/hosts/common.sh
need_tools "sox and util-linux" sox soxi unshare
need_built zovik402 cmd/zovik tools/make_sample
formats=/usr/lib/x86_64-linux-gnu/sox
[ -d "$formats" ] || { echo "no SoX format folder at $formats"; exit 1; }
zovik402=$build/zovik402
zovik=$build/cmd/zovik

# The folder SoX reads in the namespace: links to the system's modules and
# the module under test.
modules=$work/modules
use_module() {
  rm -rf "$modules"
  mkdir "$modules"
  ln -s "$formats"/*.so "$modules/"
  ln -sf "$1" "$modules/libsox_fmt_zk7.so"
}
in_sox_namespace() {
  if [ "${ZOVIK_SOX_INSTALLED:-0}" = 1 ]; then
    "$@"
  else
    unshare -m sh -c 'mount --bind "$0" '"$formats"' && exec "$@"' "$modules" "$@"
  fi
}
if [ "${ZOVIK_SOX_INSTALLED:-0}" != 1 ]; then
  [ -f "$build/sox/libsox_fmt_zk7.so" ] || { echo "no SoX format module in build/sox"; exit 1; }
  use_module "$build/sox/libsox_fmt_zk7.so"
  in_sox_namespace true ||
    { echo "cannot give SoX a private format folder (unshare -m needs CAP_SYS_ADMIN)"; exit 1; }
fi
sox() { in_sox_namespace /usr/bin/sox "$@"; }
soxi() { in_sox_namespace /usr/bin/soxi "$@"; }
sox -h >"$work/help"
grep -q "AUDIO FILE FORMATS:.* zk7" "$work/help" || { echo "SoX does not list zk7 among its formats"; exit 1; }

"$build/tools/make_sample" "$work/speech.wav"
/usr/bin/sox "$work/speech.wav" -b 8 "$work/speech8.wav"

echo "soxi and sox x.zk7 y.wav against zovik402 d"
for window in 1 37 256; do
  "$zovik402" e -ws$window "$work/speech8.wav" "$work/ws$window.zk7" >/dev/null
done
"$zovik" encode -q --best -o "$work/best.zk7" "$work/speech.wav"
head -c 2000 "$work/ws256.zk7" >"$work/cut.zk7"
for stream in "$work"/*.zk7; do
  declared=$(python3 -c 'import struct,sys; print(*struct.unpack("<HI", open(sys.argv[1],"rb").read()[8:14]))' "$stream")
  rate=${declared% *}
  samples=${declared#* }
  [ "$(soxi -r "$stream")" = "$rate" ] || { echo "$stream: soxi gives another rate"; exit 1; }
  [ "$(soxi -s "$stream")" = "$samples" ] || { echo "$stream: soxi gives another length"; exit 1; }
  [ "$(soxi -c "$stream")" = 1 ] || { echo "$stream: soxi gives more than one channel"; exit 1; }
  "$zovik402" d "$stream" "$work/reference.wav" >/dev/null
  sox "$stream" "$work/decoded.wav"
  same_wave "$work/reference.wav" "$work/decoded.wav"
done

echo "sox in.wav out.zk7 against zovik encode"
layouts=$work/layouts
mkdir "$layouts"
/usr/bin/sox "$work/speech.wav" -b 8 "$layouts/u8-mono.wav"
/usr/bin/sox "$work/speech.wav" -b 8 -c 2 "$layouts/u8-stereo.wav" remix 1 1v-0.6
/usr/bin/sox "$work/speech.wav" -b 16 "$layouts/s16-mono.wav"
/usr/bin/sox "$work/speech.wav" -b 16 -c 2 "$layouts/s16-stereo.wav" remix 1 1v-0.5
/usr/bin/sox "$work/speech.wav" -b 16 -c 5 -r 8000 "$layouts/s16-5ch.wav" remix 1 1v0.1 1v-1 1 1v0.4
encode_options=("" "--best" "--lambda 20")
sox_options=("" "-C 0" "-C 20")
for wave in "$layouts"/*.wav; do
  for i in "${!encode_options[@]}"; do
    # shellcheck disable=SC2086
    "$zovik" encode -q -f ${encode_options[$i]} -o "$work/reference.zk7" "$wave"
    # shellcheck disable=SC2086
    sox "$wave" ${sox_options[$i]} "$work/encoded.zk7"
    cmp "$work/reference.zk7" "$work/encoded.zk7" ||
      { echo "$wave: sox ${sox_options[$i]} differs from zovik encode ${encode_options[$i]}"; exit 1; }
    # shellcheck disable=SC2086
    sox "$wave" ${sox_options[$i]} -t zk7 - | cmp "$work/reference.zk7" -
  done
done

echo "effects in the same step"
# A length SoX cannot know ahead, through a pipe: the header is still exact.
/usr/bin/sox "$layouts/s16-stereo.wav" "$work/trimmed.wav" trim 0.3 1.1
"$zovik" encode -q -f -o "$work/reference.zk7" "$work/trimmed.wav"
sox "$layouts/s16-stereo.wav" -t zk7 - trim 0.3 1.1 | cat >"$work/trimmed.zk7"
cmp "$work/reference.zk7" "$work/trimmed.zk7"
# Resampling: the same bytes as resampling to a 32-bit WAVE file (without
# dither, which would add noise of its own to each) and encoding that.
/usr/bin/sox "$work/speech.wav" -r 48000 -b 24 -c 2 "$work/speech48k.wav" remix 1 1v0.5
/usr/bin/sox -D "$work/speech48k.wav" -b 32 -r 16000 "$work/resampled.wav"
"$zovik" encode -q -f -o "$work/reference.zk7" "$work/resampled.wav"
sox -D "$work/speech48k.wav" -b 32 -r 16000 "$work/resampled.zk7"
cmp "$work/reference.zk7" "$work/resampled.zk7"
sox "$work/speech48k.wav" -r 16000 -c 1 "$work/mixed.zk7"
[ "$(soxi -r "$work/mixed.zk7")" = 16000 ] && [ "$(soxi -s "$work/mixed.zk7")" = "$(soxi -s "$work/resampled.wav")" ] ||
  { echo "sox -r 16000 -c 1: not the rate and length asked for"; exit 1; }
/usr/bin/sox "$work/speech.wav" -r 96000 "$work/speech96k.wav"
if sox "$work/speech96k.wav" "$work/too-fast.zk7" 2>"$work/log"; then echo "96 kHz written"; exit 1; fi
grep -q "resample with -r" "$work/log" || { cat "$work/log"; exit 1; }

bad=$work/bad
make_bad_inputs "$bad" "$work/ws37.zk7"
# Every bad input read as .zk7: an error (status 2) or samples, never a crash.
read_bad_inputs() {
  for file in "$bad"/*; do
    set +e
    sox -t zk7 "$file" "$work/out.wav" >"$work/log" 2>&1
    status=$?
    [ $status -le 2 ] && { soxi -t zk7 "$file" >>"$work/log" 2>&1; status=$?; }
    set -e
    if [ $status -gt 2 ] || grep -q -E "AddressSanitizer|runtime error" "$work/log"; then
      echo "$file: status $status"; cat "$work/log"; exit 1
    fi
  done
}
echo "bad input"
read_bad_inputs
sox -t zk7 "$bad/bad-magic" "$work/out.wav" 2>"$work/log" && { echo "bad-magic read"; exit 1; }
grep -q "not a .zk7 file" "$work/log" || { cat "$work/log"; exit 1; }

if [ "${ZOVIK_SOX_INSTALLED:-0}" != 1 ]; then
  echo "bad input and writing, under AddressSanitizer and UBSan"
  build_sanitized sox_fmt_zk7
  use_module "$PWD/build-gst-san/sox/libsox_fmt_zk7.so"
  use_sanitizer_runtimes
  read_bad_inputs
  sox "$layouts/s16-5ch.wav" -C 0 "$work/encoded.zk7"
  sox "$layouts/u8-stereo.wav" -t zk7 - trim 0 0.7 >"$work/piped.zk7"
  sox "$work/cut.zk7" "$work/decoded.wav"
  unset LD_PRELOAD
  "$zovik" encode -q -f --best -o "$work/reference.zk7" "$layouts/s16-5ch.wav"
  cmp "$work/reference.zk7" "$work/encoded.zk7"
  "$zovik402" d "$work/cut.zk7" "$work/reference.wav" >/dev/null
  same_wave "$work/reference.wav" "$work/decoded.wav"
fi
echo "SoX format: all passed"
