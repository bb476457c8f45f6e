#!/usr/bin/env bash
# The installed shared library exports exactly the functions zovik.h
# declares, and the package's symbols file lists exactly those: a function
# dropped or renamed is an incompatible change that needs a new soname, and
# one added needs its entry (with the version that brought it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
library=$(pkg-config --variable=libdir zovik)/libzovik.so.1
header=$(pkg-config --variable=includedir zovik)/zovik.h

nm -D --defined-only "$library" | awk '{print $3}' | sort >"$1/exported"
grep -o '^ZOVIK_API [^(]*(' "$header" | sed 's/($//; s/.*[ *]//' | sort >"$1/declared"
sed -n 's/^ \([^@]*\)@Base .*/\1/p' "$root/cmake/debian/libzovik1.symbols" | sort >"$1/listed"

diff -u --label declared-in-zovik.h --label exported "$1/declared" "$1/exported" ||
  { echo "libzovik.so.1 exports other names than zovik.h declares"; exit 1; }
diff -u --label cmake/debian/libzovik1.symbols --label exported "$1/listed" "$1/exported" ||
  { echo "cmake/debian/libzovik1.symbols does not list the exported functions"; exit 1; }
echo "libzovik.so.1 exports the $(wc -l <"$1/exported") functions of zovik.h, as its symbols file lists"
