#!/usr/bin/env bash
# The zovik command against the conformance kit: for every case in which
# zovik402 encodes a WAVE file with nothing behind its data chunk and a
# length field other than 0, `zovik encode` at the same window size must
# write the kit's expected .zk7 file byte for byte, unless the rate is 0 Hz
# or above the 65535 Hz the format holds: zovik402 stores such a rate (its
# low 16 bits), and the command must refuse the file (status 1, no output),
# as the library refuses a rate outside 1 to 65535 Hz. For every case in
# which zovik402 decodes a stream, `zovik decode` must write the expected
# WAVE file. Uses the release build that tools/test.sh made in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
kit=${ZOVIK_VECTORS:-../shared/vectors}
[ -d "$kit/cases" ] || { echo "no conformance kit at $kit"; exit 1; }
command=$PWD/build/cmd/zovik
[ -x "$command" ] || { echo "no zovik command in build/"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$kit/cases" "$command" "$work" <<'PY'
import json, os, shutil, struct, subprocess, sys
cases, command, work = sys.argv[1:]
counts = {"encode": 0, "refused": 0, "decode": 0}
failed = []

def new_outputs(case):
    inputs = set(os.listdir(os.path.join(cases, case, "input")))
    expected = os.path.join(cases, case, "expected", "files")
    return [name for name in os.listdir(expected) if name not in inputs], inputs

def input_file(case, args, inputs):
    names = [a for a in args[1:] if not a.startswith("-")]
    if not names:
        return None
    for name in (names[0], names[0] + (".wav" if args[0].lower() == "e" else ".zk7")):
        path = os.path.join(cases, case, "input", name)
        if name in inputs and os.path.isfile(path) and not os.path.islink(path):
            return path
    return None

def nothing_behind_data(wave):
    # The layout zovik402 reads: the data chunk straight behind the fmt chunk.
    if len(wave) < 28:
        return False
    fmt_length = struct.unpack("<I", wave[16:20])[0]
    at = 20 + fmt_length
    if wave[at:at + 4] != b"data":
        return False
    length = struct.unpack("<I", wave[at + 4:at + 8])[0]
    return length != 0 and at + 8 + length >= len(wave)

def rate_fits(wave):
    # The rate field of the fmt chunk straight behind the RIFF header.
    return 1 <= struct.unpack("<I", wave[24:28])[0] <= 65535

def run(args, expected, label):
    out = os.path.join(work, "out")
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run([command] + args + ["-q", "-o", out], capture_output=True)
    if expected is None:
        if result.returncode != 1 or os.path.exists(out):
            failed.append("%s: not refused (status %d)" % (label, result.returncode))
    elif result.returncode != 0 or open(out, "rb").read() != expected:
        failed.append("%s: %s" % (label, result.stderr.decode(errors="replace").strip() or "bytes differ"))

for case in sorted(os.listdir(cases)):
    recorded = json.load(open(os.path.join(cases, case, "case.json"), encoding="latin-1"))
    args = recorded["args"]
    if recorded["status"] != 0 or not args or args[0].lower() not in ("e", "d"):
        continue
    outputs, inputs = new_outputs(case)
    path = input_file(case, args, inputs)
    if len(outputs) != 1 or path is None:
        continue
    expected = open(os.path.join(cases, case, "expected", "files", outputs[0]), "rb").read()
    if args[0].lower() == "e":
        wave = open(path, "rb").read()
        if not nothing_behind_data(wave) or len(expected) < 18:
            continue
        window = struct.unpack("<H", expected[14:16])[0]
        shutil.copy(path, os.path.join(work, "in.wav"))
        fits = rate_fits(wave)
        run(["encode", "-w", str(window), os.path.join(work, "in.wav")], expected if fits else None,
            case + " encode")
        counts["encode" if fits else "refused"] += 1
    else:
        shutil.copy(path, os.path.join(work, "in.zk7"))
        run(["decode", os.path.join(work, "in.zk7")], expected, case + " decode")
        counts["decode"] += 1

for line in failed:
    print(line)
print("zovik against the kit: %d encodings and %d decodings compared, %d rates of 0 Hz or above 65535 Hz refused, %d differ"
      % (counts["encode"], counts["decode"], counts["refused"], len(failed)))
sys.exit(1 if failed else 0)
PY
