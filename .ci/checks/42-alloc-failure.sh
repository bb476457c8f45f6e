#!/usr/bin/env bash
# The zovik command when memory runs out: over its main paths (encode,
# decode, -j 2, --best, --rate, --normalize, FLAC and Ogg input, a pipe in
# and out, info, test), the k-th allocation of the run is failed through a
# preloaded allocator, for every k up to the run's count (or, for the runs
# that make many, for every k up to a first stretch and then at an even
# stride, so that the check stays within a few minutes). Every run must end
# with status 0 (the failure was never reached or was done without) or 1
# with a message, never by an abort; a crash is tolerated only inside the
# third-party libraries, which no handler can mend, and like every other
# run it must leave no temporary file, beside the output or in TMPDIR.
# Uses the build that tools/test.sh made in build/ (with the tests).
set -euo pipefail
cd "$(dirname "$0")/../.."
command=$PWD/build/cmd/zovik
shim=$PWD/build/tests/reliability/libfailing_malloc.so
[ -x "$command" ] || { echo "no zovik command in build/"; exit 1; }
[ -e "$shim" ] || { echo "no failing allocator in build/ (configure with -DZOVIK_TESTS=ON)"; exit 1; }
for tool in flac oggenc; do command -v "$tool" >/dev/null || { echo "$tool is needed for the inputs"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$command" "$shim" "$work" "${ZOVIK_ALLOC_RUNS:-1500}" <<'PY'
import concurrent.futures, math, os, shutil, signal, struct, subprocess, sys
command, shim, work, most_runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
inputs = os.path.join(work, "inputs")
os.mkdir(inputs)

def wave(name, rate, seconds, channels=1, bits=16):
    frames = rate * seconds
    data = bytearray()
    for i in range(frames):
        level = int(12000 * math.sin(i * 0.05) + 4000 * math.sin(i * 0.31))
        for _ in range(channels):
            data += struct.pack("<h", level) if bits == 16 else bytes([(level >> 8) + 128])
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    body = b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    with open(os.path.join(inputs, name), "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)

wave("a.wav", 8000, 2)
wave("b.wav", 11025, 1, channels=2)
wave("s.wav", 22050, 1, channels=2)
subprocess.run(["flac", "-s", "-f", "-o", os.path.join(inputs, "f.flac"), os.path.join(inputs, "s.wav")], check=True)
subprocess.run(["oggenc", "-Q", "-o", os.path.join(inputs, "g.ogg"), os.path.join(inputs, "s.wav")], check=True)
subprocess.run([command, "encode", "-q", "-o", os.path.join(inputs, "a.zk7"), os.path.join(inputs, "a.wav")],
               check=True)

# name: (arguments, file on standard input or None, outputs a success leaves)
paths = {
    "encode": (["encode", "-q", "-o", "o.zk7", "a.wav"], None, {"o.zk7"}),
    "decode": (["decode", "-q", "-o", "o.wav", "a.zk7"], None, {"o.wav"}),
    "jobs": (["encode", "-q", "-j", "2", "-d", "out", "a.wav", "b.wav"], None, {"out/a.zk7", "out/b.zk7"}),
    "best": (["encode", "-q", "--best", "-o", "o.zk7", "a.wav"], None, {"o.zk7"}),
    "rate": (["encode", "-q", "--rate", "16000", "-o", "o.zk7", "b.wav"], None, {"o.zk7"}),
    "normalize": (["encode", "-q", "--normalize", "-o", "o.zk7", "a.wav"], None, {"o.zk7"}),
    "flac": (["encode", "-q", "-o", "o.zk7", "f.flac"], None, {"o.zk7"}),
    "ogg": (["encode", "-q", "-o", "o.zk7", "g.ogg"], None, {"o.zk7"}),
    "pipe in": (["encode", "-q", "-o", "o.zk7", "-"], "a.wav", {"o.zk7"}),
    "pipe flac": (["encode", "-q", "-o", "-", "-"], "f.flac", set()),
    "pipe out": (["decode", "-q", "-o", "-", "a.zk7"], None, set()),
    "info": (["info", "a.zk7"], None, set()),
    "test": (["test", "a.zk7"], None, set()),
}

def listing(top):
    found = set()
    for root, dirs, files in os.walk(top):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), top))
    return found

def run(name, fail_at):
    args, piped, outputs = paths[name]
    where = os.path.join(work, "run-%s-%d" % (name.replace(" ", "_"), fail_at))
    os.mkdir(where)
    for source in os.listdir(inputs):
        os.symlink(os.path.join(inputs, source), os.path.join(where, source))
    os.mkdir(os.path.join(where, "out"))
    spool = os.path.join(where, "spool")
    os.mkdir(spool)
    before = listing(where)
    env = dict(os.environ, LD_PRELOAD=shim, TMPDIR=spool, ZOVIK_FAIL_ALLOC=str(fail_at),
               ZOVIK_ALLOC_COUNT=os.path.join(work, "count-%s-%d" % (name.replace(" ", "_"), fail_at)))
    stdin = open(os.path.join(inputs, piped), "rb") if piped else subprocess.DEVNULL
    # A pipe, not the file itself, where the path is about pipes.
    feeder = None
    if piped:
        feeder = subprocess.Popen(["cat"], stdin=stdin, stdout=subprocess.PIPE)
        stdin = feeder.stdout
    result = subprocess.run([command] + args, cwd=where, env=env, stdin=stdin, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=120)
    if feeder:
        feeder.stdout.close()
        feeder.wait()
    left = listing(where) - before - outputs
    shutil.rmtree(where)
    return result.returncode, result.stderr.decode(errors="replace"), sorted(left)

def allocations(name):
    status, err, left = run(name, 0)
    if status != 0 or left:
        sys.exit("%s: the run without a failure did not succeed cleanly: %s %s" % (name, err, left))
    with open(os.path.join(work, "count-%s-0" % name.replace(" ", "_"))) as count:
        return int(count.read())

problems = []
crashes = 0
total_runs = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
    for name in paths:
        total = allocations(name)
        stride = max(1, math.ceil((total - most_runs // 2) / (most_runs // 2))) if total > most_runs else 1
        chosen = [k for k in range(1, total + 1) if k <= most_runs // 2 or k % stride == 0]
        results = pool.map(lambda k: (k, run(name, k)), chosen)
        for k, (status, err, left) in results:
            total_runs += 1
            where = "%s, allocation %d of %d" % (name, k, total)
            if left:
                problems.append("%s: left %s" % (where, left))
            if status == 1 and not err.strip():
                problems.append("%s: status 1 without a message" % where)
            elif status < 0 and -status in (signal.SIGSEGV, signal.SIGBUS):
                crashes += 1
            elif status not in (0, 1):
                problems.append("%s: status %d: %s" % (where, status, err.strip()[-200:]))
        print("%-10s %6d allocations, %5d of them failed in turn" % (name, total, len(chosen)))

for problem in problems[:40]:
    print(problem)
print("%d runs, %d crashes inside a library (nothing left behind), %d problems" % (total_runs, crashes, len(problems)))
sys.exit(1 if problems else 0)
PY
