#!/usr/bin/env bash
# Builds the Debian package, installs it, runs the installed programs on a
# generated sample, checks the manual pages, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/zovik_*.deb)
work=$(mktemp -d)
dpkg -i "$deb" >/dev/null
trap 'dpkg -r zovik >/dev/null; rm -rf "$work"' EXIT

"$build"/tools/make_sample "$work/sample.wav"
/usr/bin/zovik402 e "$work/sample" "$work/sample" >/dev/null
/usr/bin/zovik401 d "$work/sample.zk7" "$work/decoded" >/dev/null
test -s "$work/sample.zk7"
test -s "$work/decoded.wav"
man -w zovik402 >/dev/null
man -w zovik401 >/dev/null
groff -ww -z -man doc/zovik402.1
mandoc -T lint doc/zovik402.1
# The zovik command, installed: a pipeline, a check, and the same bytes as
# zovik402.
/usr/bin/zovik encode - <"$work/sample.wav" | /usr/bin/zovik decode -o "$work/piped.wav" -
/usr/bin/zovik test -q "$work/sample.zk7"
/usr/bin/zovik encode -q -o "$work/command.zk7" "$work/sample.wav"
cmp "$work/sample.zk7" "$work/command.zk7"
test -s "$work/piped.wav"
man -w zovik >/dev/null
groff -ww -z -man doc/zovik.1
mandoc -T lint doc/zovik.1
ls -l "$deb" "$work/sample.wav" "$work/sample.zk7" "$work/decoded.wav"
