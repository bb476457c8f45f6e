#!/usr/bin/env bash
# Builds the README's example program against the installed library, with
# pkg-config and with a CMake project (the shared library, and the static
# one from a C-only project), runs each, and checks that
# the library wrote the bytes zovik402 writes for the same samples: the same
# .zk7 file, and the same decoded samples as `zovik402 d`.
# Usage: build_example.sh <empty work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=$1
mkdir -p "$work"

# The README's code block between its markers, without the fence lines.
sed -n '/^<!-- example.c:/,/^<!-- end of example.c -->/p' "$root/README.md" | sed '1,2d;$d' | sed '$d' >"$work/example.c"
grep -q zovik_encode "$work/example.c" || { echo "no example program found in README.md"; exit 1; }

cc -std=c99 -Wall -Wextra -Werror "$work/example.c" $(pkg-config --cflags --libs zovik) -o "$work/example-pkg-config"
for target in zovik zovik_static; do
  cmake -S "$here" -B "$work/$target" -DEXAMPLE_SOURCE="$work/example.c" -DZOVIK_TARGET=zovik::$target \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
  cmake --build "$work/$target" >/dev/null
done
case $(ldd "$work/zovik_static/example") in
  *libzovik*) echo "the static build links libzovik.so"; exit 1 ;;
esac

python3 "$here/tone_wave.py" "$work/tone.wav"
/usr/bin/zovik402 e "$work/tone.wav" "$work/tone.zk7" >/dev/null
/usr/bin/zovik402 d "$work/tone.zk7" "$work/tone-decoded.wav" >/dev/null
tail -c +45 "$work/tone-decoded.wav" >"$work/tone-decoded.raw"

for program in "$work/example-pkg-config" "$work/zovik/example" "$work/zovik_static/example"; do
  output=$("$program" "$work/library.zk7" "$work/library.raw")
  echo "$output"
  case $output in
    *"22050 samples at 22050 Hz"*"-> 22050 samples") ;;
    *) echo "$program: unexpected output"; exit 1 ;;
  esac
  cmp "$work/library.zk7" "$work/tone.zk7"
  cmp "$work/library.raw" "$work/tone-decoded.raw"
  rm "$work/library.zk7" "$work/library.raw"
done
echo "example: pkg-config and CMake builds give zovik402's bytes"
