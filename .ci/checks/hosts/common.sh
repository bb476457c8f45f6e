# What the checks of the integrations in their hosts (GStreamer, SoX, the
# desktop's file type) share; sourced from the project root with $work set.

build=$PWD/build

# The programs of the release build that tools/test.sh made in build/.
need_built() {
  for program in "$@"; do
    [ -x "$build/$program" ] || { echo "no $program in build/ (run tools/test.sh first)"; exit 1; }
  done
}

# need_tools "the packages that hold them" tool...
need_tools() {
  local packages=$1
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "no $tool: install $packages"; exit 1; }
  done
}

# Two WAVE files with the same fmt and data chunks: the writers differ in
# what they put around them (wavenc's chunk order, SoX's pad byte for a data
# chunk of odd length, which it counts in the RIFF length).
same_wave() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
def chunks(path):
    b = open(path, 'rb').read()
    found, at = {}, 12
    while at + 8 <= len(b):
        kind, size = b[at:at + 4], struct.unpack('<I', b[at + 4:at + 8])[0]
        found.setdefault(kind, b[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return found.get(b'fmt '), found.get(b'data')
first, second = chunks(sys.argv[1]), chunks(sys.argv[2])
if None in first or first != second:
    sys.exit('%s and %s: not the same samples' % (sys.argv[1], sys.argv[2]))
PY
}

# Bad .zk7 input into folder $1: the fuzz corpus's streams (bad signatures
# and windows, a header alone, damaged blocks), random bytes named .zk7, and
# a good header over random blocks taken from the stream $2.
make_bad_inputs() {
  mkdir -p "$1"
  cp fuzz/corpus/decode/* "$1/"
  for size in 0 5 17 18 100 5000; do head -c $size /dev/urandom >"$1/random-$size.zk7"; done
  { head -c 18 "$2"; head -c 3000 /dev/urandom; } >"$1/random-blocks.zk7"
}

# The runtimes a sanitized module needs in a program that is not sanitized;
# leaks are not looked for, the hosts keeping caches to the end on purpose.
use_sanitizer_runtimes() {
  LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
  export LD_PRELOAD
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
}

# The modules built with AddressSanitizer and UBSan, in build-gst-san/.
build_sanitized() {
  cmake -S . -B build-gst-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVIK_SANITIZE=ON -DZOVIK_TESTS=ON >/dev/null
  cmake --build build-gst-san -j"$(nproc)" --target "$@" >/dev/null
}
