#!/usr/bin/env python3
"""Fails when a layer of the source tree includes a header of a layer above it.

The layers, lowest first: common; transform, wave and coding (side by side,
each seeing only common); codec; lib, the C interface, and beside it files, what
the programs do to files, which sees only common; frontend, the two historical
programs, on the codec's layers and files, and cmd, the zovik command, on lib and
files, side by side, neither seeing the other; gst and sox, the GStreamer plug-in
and the SoX format, on lib's zovik.h alone; testing, the references and helpers
of the tests, which no layer of the product sees. A file may include its own
layer's headers and those of the layers it is built on, nothing else.
Usage: check_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

ALLOWED = {
    "common": {"common"},
    "transform": {"common", "transform"},
    "wave": {"common", "wave"},
    "coding": {"common", "coding"},
    "codec": {"common", "transform", "wave", "coding", "codec"},
    "lib": {"common", "transform", "wave", "coding", "codec", "lib"},
    "files": {"common", "files"},
    "frontend": {"common", "transform", "wave", "coding", "codec", "files", "frontend"},
    "cmd": {"common", "lib", "files", "cmd"},
    "gst": {"lib", "gst"},
    "sox": {"lib", "sox"},
    # The tests' references and helpers: on the codec, and under nothing.
    "testing": {"common", "transform", "wave", "coding", "codec", "testing"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^/"]+)/[^"]*"', re.MULTILINE)


def violations(root):
    for layer, allowed in ALLOWED.items():
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in {".h", ".c", ".cpp"}:
                continue
            for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
                target = match.group(1)
                if target in ALLOWED and target not in allowed:
                    yield f"{path.relative_to(root)}: includes {match.group(0).strip()} from the {target} layer"


def main():
    root = pathlib.Path(sys.argv[1])
    missing = [layer for layer in ALLOWED if not (root / layer).is_dir()]
    if missing:
        print("no such layer folder:", ", ".join(missing))
        return 1
    found = list(violations(root))
    for line in found:
        print(line)
    print(f"{len(found)} include(s) across layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
