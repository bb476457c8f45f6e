#!/usr/bin/env bash
# The .zk7 type known to the system: file(1) with the project's magic entry
# names every .zk7 file with its rate, length and window size and no other
# file; the shared-mime-info entry, installed into a scratch XDG_DATA_HOME
# with update-mime-database, makes xdg-mime (through mimetype and through
# GLib) name .zk7 files audio/x-zk7 by name and by content, and nothing else.
# With ZOVIK_TYPE_INSTALLED=1, the installed files instead (the package check).
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source .ci/checks/hosts/common.sh
need_tools "file, xdg-utils, shared-mime-info, libfile-mimeinfo-perl and libglib2.0-bin" \
  file xdg-mime update-mime-database mimetype gio
need_built zovik402 cmd/zovik tools/make_sample
if [ "${ZOVIK_TYPE_INSTALLED:-0}" = 1 ]; then
  magic=/usr/share/zovik/zk7.magic
  mime=/usr/share/mime/packages/zovik-zk7.xml
else
  magic=$PWD/desktop/zk7.magic
  mime=desktop/zovik-zk7.xml
fi
(cd "$work" && file -C -m "$magic")
compiled=$work/$(basename "$magic").mgc

"$build/tools/make_sample" "$work/speech.wav"
sox "$work/speech.wav" -b 8 -r 8000 "$work/speech8.wav"
"$build/zovik402" e -ws37 "$work/speech8.wav" "$work/narrow.zk7" >/dev/null
"$build/cmd/zovik" encode -q --best -w 128 -o "$work/tuned.zk7" "$work/speech.wav"
sox -n -r 11025 -b 8 "$work/short.wav" trim 0 0.001
"$build/zovik402" e "$work/short.wav" "$work/short.zk7" >/dev/null

echo "file(1)"
check_named() { # file, rate, samples, window
  local expected="ZOVIK .zk7 audio, $2 Hz, $3 samples, window $4"
  [ "$(file -b -m "$compiled" "$1")" = "$expected" ] || { echo "$1: $(file -b -m "$compiled" "$1"), not $expected"; exit 1; }
  [ "$(file -b --mime-type -m "$compiled" "$1")" = audio/x-zk7 ] || { echo "$1: not audio/x-zk7"; exit 1; }
}
check_named "$work/narrow.zk7" 8000 36000 37
check_named "$work/tuned.zk7" 22050 99225 128
check_named "$work/short.zk7" 11025 11 256
others=$work/others
mkdir "$others"
cp "$work/speech.wav" "$others/"
sox "$work/speech.wav" "$others/speech.flac"
sox "$work/speech.wav" "$others/speech.aiff"
cp fuzz/corpus/decode/bad-magic fuzz/corpus/decode/window-0 fuzz/corpus/decode/window-300 "$others/"
printf 'KVTzk' >"$others/short-signature.zk7"
for other in "$others"/*; do
  if file -b -m "$compiled" "$other" | grep -q ZOVIK; then echo "$other: named ZOVIK"; exit 1; fi
done
# Beside the system's entries, each file keeps its own name.
file -b -m "$compiled:/usr/share/misc/magic.mgc" "$others/speech.wav" | grep -q "WAVE audio"
check_named "$work/narrow.zk7" 8000 36000 37

echo "shared-mime-info and xdg-mime"
data=$work/data
if [ "${ZOVIK_TYPE_INSTALLED:-0}" = 1 ]; then
  data=/usr/share
else
  mkdir -p "$data/mime/packages"
  cp "$mime" "$data/mime/packages/"
  update-mime-database "$data/mime" 2>/dev/null
fi
cp "$work/narrow.zk7" "$work/no-extension"
cp "$others/speech.wav" "$work/wave-named.zk7.wav"
for desktop in "" GNOME; do
  query() { XDG_DATA_HOME=$data XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$1"; }
  for named in "$work/narrow.zk7" "$work/tuned.zk7" "$work/no-extension"; do
    [ "$(query "$named")" = audio/x-zk7 ] || { echo "$named: $(query "$named") (desktop '$desktop')"; exit 1; }
  done
  [ "$(query "$work/wave-named.zk7.wav")" = audio/x-wav ] || { echo "a WAVE file is named $(query "$work/wave-named.zk7.wav")"; exit 1; }
done
echo "file type: all passed"
