#!/usr/bin/env bash
# The conformance kit beside the project: every case of the independent model
# must pass against the release build that tools/test.sh made in build/.
#
# The kit is checked from a scratch copy. Where the kit reached this machine
# with its symbolic links turned into plain files holding the link's target
# (a copy that does not keep links), the links are put back in the copy first:
# a case input that is a short text naming a sibling file or an absolute path
# that exists, present alike among the expected files, was such a link.
set -euo pipefail
cd "$(dirname "$0")/../.."
kit=${ZOVIK_VECTORS:-../shared/vectors}
[ -x "$kit/check.py" ] || { echo "no conformance kit at $kit"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$kit" "$work/kit"
chmod -R u+w "$work/kit"
python3 - "$work/kit/cases" <<'PY'
import os, sys
cases = sys.argv[1]
for case in sorted(os.listdir(cases)):
    inputs = os.path.join(cases, case, 'input')
    expected = os.path.join(cases, case, 'expected', 'files')
    for name in os.listdir(inputs):
        path = os.path.join(inputs, name)
        if os.path.islink(path) or not os.path.isfile(path) or os.path.getsize(path) > 255:
            continue
        text = open(path, 'rb').read()
        if not text or b'\0' in text or b'\n' in text:
            continue
        target = text.decode('latin-1')
        names_sibling = '/' not in target and target != name and os.path.exists(os.path.join(inputs, target))
        names_path = target.startswith('/') and os.path.exists(target)
        twin = os.path.join(expected, name)
        if not (names_sibling or names_path) or not os.path.isfile(twin) or open(twin, 'rb').read() != text:
            continue
        for where in (path, twin):
            os.remove(where)
            os.symlink(target, where)
        print('restored the link %s/input/%s -> %s' % (case, name, target))
PY
"$work/kit/check.py" build
