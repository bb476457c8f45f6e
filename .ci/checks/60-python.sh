#!/usr/bin/env bash
# The Python package (python/) against the release build that tools/test.sh
# made: its cffi extension is compiled against lib/zovik.h and
# build/lib/libzovik.so into a scratch folder and pytest runs its tests
# there (Debian's /usr/bin/python3, which has numpy; the tests compare with
# build/zovik402 and build/cmd/zovik). Then the wheel and the sdist are built
# offline, the wheel is installed into a fresh virtual environment, and the
# tests run again against the installed package.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$PWD/${BUILD_DIR:-build}
python=/usr/bin/python3
for needed in "$build/lib/libzovik.so" "$build/zovik402" "$build/cmd/zovik"; do
  [ -e "$needed" ] || { echo "$needed is missing: run tools/test.sh first"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZOVIK_INCLUDE_DIR=$PWD/lib ZOVIK_LIBRARY_DIR=$build/lib ZOVIK_BUILD_DIR=$build
export LD_LIBRARY_PATH=$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export PYTHONDONTWRITEBYTECODE=1

# From the sources: the extension beside a copy of the package.
mkdir "$work/tree"
cp -r python/zovik "$work/tree/"
(cd python && "$python" zovik_build.py "$work/tree")
PYTHONPATH=$work/tree "$python" -m pytest -q -p no:cacheprovider python/tests

# Packaged: sdist, and the wheel built from it, with no network and no
# isolated environment (Debian's setuptools, wheel, cffi and build).
cp -r python "$work/source"
(cd "$work/source" && "$python" -m build --no-isolation --outdir "$work/dist" >"$work/build.log" 2>&1) ||
  { cat "$work/build.log"; exit 1; }
ls "$work/dist"/zovik-*.tar.gz "$work/dist"/zovik-*.whl
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install -q --no-index --no-deps "$work/dist"/zovik-*.whl
# The installed package, not a copy of the sources, must be the one tested.
(cd "$work" && "$work/venv/bin/python" -c '
import sys, zovik
assert zovik.__file__.startswith(sys.prefix), zovik.__file__
print("installed", zovik.__version__, "over libzovik", zovik.library_version(), "at", zovik.__file__)')
(cd "$work" && "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$OLDPWD/python/tests")
