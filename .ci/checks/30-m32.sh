#!/usr/bin/env bash
# The 32-bit build: builds the whole test suite with -m32 and runs it, then
# checks that the 32-bit and the 64-bit builds agree: the same cosine tables
# for every window size, and byte-identical files written by the programs
# for the same inputs, encoding at several window sizes and decoding both
# intact and damaged streams.
set -euo pipefail
cd "$(dirname "$0")/../.."
build32=build-rel-m32
build64=build  # the release build that tools/test.sh made

# Without the zovik command: the 32-bit libraries it needs (libsndfile,
# libsoxr) are not installed for this build.
cmake -S . -B "$build32" -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=ON -DZOVIK_M32=ON -DZOVIK_COMMAND=OFF >/dev/null
cmake --build "$build32" -j"$(nproc)" >/dev/null
# Byte 4 of an ELF header is its class: 1 for 32-bit programs.
python3 -c 'import sys; sys.exit(open(sys.argv[1], "rb").read(5) != b"\x7fELF\x01")' "$build32/zovik402" ||
  { echo "zovik402 is not a 32-bit program"; exit 1; }
ctest --test-dir "$build32" -j"$(nproc)" --output-on-failure

cmake --build "$build64" -j"$(nproc)" --target zovik401 zovik402 make_sample cos_table_dump >/dev/null

# The only floating-point results the files depend on: every cosine table.
cmp <("$build64/tests/reliability/cos_table_dump") <("$build32/tests/reliability/cos_table_dump") ||
  { echo "the 32-bit and 64-bit cosine tables differ"; exit 1; }
echo "32-bit and 64-bit cosine tables identical for every window size"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build64/tools/make_sample" "$work/sample.wav"
sox -R -n -r 11025 -b 8 -c 2 "$work/noise8s.wav" synth 3 pinknoise vol 0.5
sox -R -n -r 8000 -b 16 -c 1 "$work/tones.wav" synth 2 sine 300 sine 2500 remix - vol 0.9
sox -R -n -r 44100 -b 16 -c 2 "$work/sweep.wav" synth 1.5 sine 20-15000

programs=("$build64/zovik402" "$build64/zovik401" "$build32/zovik402" "$build32/zovik401")
: >"$work/compared"
# Runs every program with the mode and the two files and compares what each
# wrote with the first program's file.
same_output() {
  local mode=$1 input=$2 output=$3 window=${4:-}
  local first=""
  for program in "${programs[@]}"; do
    local out="$work/$(basename "$(dirname "$program")")-$(basename "$program")-$output"
    "$program" "$mode" ${window:+"$window"} "$input" "$out" >/dev/null
    if [ -z "$first" ]; then
      first=$out
    else
      cmp "$first" "$out" >&2 || { echo "differs: $program $mode $window $input" >&2; exit 1; }
      echo >>"$work/compared"
    fi
  done
  echo "$first"
}

for input in sample noise8s tones sweep; do
  for window in 1 37 128 255 256; do
    zk7=$(same_output e "$work/$input.wav" "$input-$window.zk7" "-ws$window")
    same_output d "$zk7" "$input-$window.wav" >/dev/null
    # The same stream with a byte in every 97 inverted from offset 18 on.
    python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for i in range(18, len(data), 97):
    data[i] ^= 0xff
open(sys.argv[2], "wb").write(data)' "$zk7" "$work/damaged.zk7"
    same_output d "$work/damaged.zk7" "$input-$window-damaged.wav" >/dev/null
  done
done
echo "32-bit and 64-bit programs: $(wc -l <"$work/compared") file pairs identical"
