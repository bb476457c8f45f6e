#!/usr/bin/env bash
# Builds the Debian packages, lints them, installs them, runs the installed
# programs on a generated sample, checks the library's exported functions,
# builds the README's example program against the installed library with
# pkg-config and with CMake, checks that it writes the bytes the programs
# write, builds, lints and installs python3-zovik against the installed
# library and runs the Python tests against it, and removes the packages
# again.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-package
rm -f "$build"/*.deb
# The packages are built from a copy of the sources whose files are
# group-writable, as a `git archive` unpacked by root or a checkout under
# umask 002 leaves them: what the packages hold must get Debian's modes
# whatever modes the sources have. The copy keeps the files' times, so that
# a second run builds only what changed.
source=$PWD/build-package-source
rm -rf "$source"
mkdir "$source"
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$source"
chmod -R g+w "$source"
# Prefix /usr, so that the library goes where Debian puts it (the multiarch
# folder, with zovik.pc where pkg-config also finds it for cross builds).
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOVIK_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
mapfile -t debs < <(ls "$build"/*.deb)
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
work=$(mktemp -d)
trap 'dpkg --purge "${packages[@]}" >/dev/null; rm -rf "$work"' EXIT
dpkg -i "${debs[@]}" >/dev/null
made=$(printf '%s\n' "${packages[@]}" | sort | paste -sd' ')
[ "$made" = "gstreamer1.0-zovik libsox-fmt-zovik libzovik-dev libzovik1 zovik" ] || { echo "packages made: $made"; exit 1; }

# Errors fail the check; warnings and notes are shown.
lintian --allow-root --fail-on error "${debs[@]}"

"$build"/tools/make_sample "$work/sample.wav"
/usr/bin/zovik402 e "$work/sample" "$work/sample" >/dev/null
/usr/bin/zovik401 d "$work/sample.zk7" "$work/decoded" >/dev/null
test -s "$work/sample.zk7"
test -s "$work/decoded.wav"
man -w zovik402 >/dev/null
man -w zovik401 >/dev/null
for page in doc/zovik402.1 doc/zovik401.1 doc/zovik.1; do
  groff -ww -z -man "$page"
  mandoc -T lint "$page"
  man -l "$page" >/dev/null
done
# The zovik command, installed: a pipeline, a check, and the same bytes as
# zovik402.
/usr/bin/zovik encode - <"$work/sample.wav" | /usr/bin/zovik decode -o "$work/piped.wav" -
/usr/bin/zovik test -q "$work/sample.zk7"
/usr/bin/zovik encode -q -o "$work/command.zk7" "$work/sample.wav"
cmp "$work/sample.zk7" "$work/command.zk7"
test -s "$work/piped.wav"
man -w zovik >/dev/null
# The command opens these libraries only when a run needs them, so the
# package must name what holds them (the command's suite below uses them).
depends=$(dpkg-deb -f "$(ls "$build"/zovik_*.deb)" Depends)
for soname in libsndfile.so.1 libsoxr.so.0 libnettle.so.8; do
  holder=$(dpkg-query -S "*/$(gcc -print-multiarch)/$soname" | head -1 | cut -d: -f1)
  [[ ", $depends," == *", $holder"[\ ,]* ]] || { echo "zovik does not depend on $holder ($soname): $depends"; exit 1; }
done
ls -l "${debs[@]}" "$work/sample.wav" "$work/sample.zk7" "$work/decoded.wav"

bash .ci/checks/package/check_exports.sh "$work"
bash .ci/checks/package/build_example.sh "$work/example"

# The Python package, compiled against the installed libzovik-dev through
# pkg-config, and its tests run on the installed module and programs.
bash "$source/python/debian/make_deb.sh" "$work/python"
lintian --allow-root --fail-on error "$work"/python/python3-zovik_*.deb
packages+=(python3-zovik)
dpkg -i "$work"/python/python3-zovik_*.deb >/dev/null
(cd "$work" && /usr/bin/python3 -c 'import zovik; assert zovik.__file__.startswith("/usr/lib/python3/dist-packages/")')
(cd "$work" && ZOVIK_PROGRAMS_DIR=/usr/bin PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider "$OLDPWD/python/tests")

# The zovik command's whole suite (pipes, other formats, rates, many files,
# existing outputs, cut streams) against the installed programs, from the
# test build that tools/test.sh made.
ZOVIK_PROGRAMS_DIR=/usr/bin build/tests/cmd/cmd_tests --gtest_brief=1

# The integrations, installed: the GStreamer plug-in, the SoX format and the
# file type, each through its own check.
ZOVIK_GST_INSTALLED=1 bash .ci/checks/70-gstreamer.sh
ZOVIK_SOX_INSTALLED=1 bash .ci/checks/75-sox.sh
ZOVIK_TYPE_INSTALLED=1 bash .ci/checks/78-file-type.sh
