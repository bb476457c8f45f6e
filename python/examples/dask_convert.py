#!/usr/bin/python3
"""Encodes every WAVE file of a folder to .zk7 on a Dask cluster of local
processes, many files per task, and optionally checks each output against
the zovik command's bytes for the same file.

    python3 dask_convert.py SOURCE_DIR OUTPUT_DIR [--best] [--workers 4]
                            [--per-task 25] [--check /usr/bin/zovik]

The cluster listens on 127.0.0.1 only. Each worker is a process with one
thread; within it, libzovik runs without the GIL, so threads would scale
as well (see bench_threads.py). PCM WAVE files of 8, 16 or 32 bits are read
with Python's wave module (wave_frames.py beside this script).
"""
import argparse
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from dask.distributed import Client, LocalCluster

import zovik

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wave_frames import read_wave  # noqa: E402


def encode_batch(sources, output_dir, best):
    """One task: encodes a list of files, returning (name, frames, bytes)."""
    done = []
    for source in sources:
        frames, rate = read_wave(source)
        target = Path(output_dir) / (Path(source).stem + ".zk7")
        zovik.write(target, frames, rate, best=best)
        done.append((Path(source).name, len(frames), target.stat().st_size))
    return done


def batches(items, size):
    return [items[start : start + size] for start in range(0, len(items), size)]


def differing_from_command(command, sources, output_dir, best):
    """The files whose .zk7 differs from what `zovik encode` writes."""
    differing = []
    with tempfile.TemporaryDirectory() as scratch:
        options = ["--best"] if best else []
        subprocess.run([command, "encode", "-q", "-f", *options, "-d", scratch, *map(str, sources)], check=True)
        for source in sources:
            name = Path(source).stem + ".zk7"
            if (Path(scratch) / name).read_bytes() != (Path(output_dir) / name).read_bytes():
                differing.append(name)
    return differing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir", type=Path)
    parser.add_argument("output_dir", type=Path)
    parser.add_argument("--best", action="store_true", help="the tuned encoder (zovik encode --best)")
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--per-task", type=int, default=25, help="files per task")
    parser.add_argument("--check", metavar="ZOVIK", help="compare every output with this zovik command's")
    arguments = parser.parse_args()

    sources = sorted(str(path) for path in arguments.source_dir.glob("*.wav"))
    arguments.output_dir.mkdir(parents=True, exist_ok=True)
    started = time.perf_counter()
    with LocalCluster(
        host="127.0.0.1", n_workers=arguments.workers, threads_per_worker=1, dashboard_address=None
    ) as cluster, Client(cluster) as client:
        tasks = [
            client.submit(encode_batch, batch, str(arguments.output_dir), arguments.best, pure=False)
            for batch in batches(sources, arguments.per_task)
        ]
        results = [entry for task in client.gather(tasks) for entry in task]
    elapsed = time.perf_counter() - started
    frames = sum(entry[1] for entry in results)
    size = sum(entry[2] for entry in results)
    print(f"{len(results)} files, {frames} frames, {size} bytes of .zk7 in {elapsed:.1f} s "
          f"({arguments.workers} workers, {arguments.per_task} files per task)")
    if arguments.check:
        differing = differing_from_command(arguments.check, sources, arguments.output_dir, arguments.best)
        print(f"outputs equal to {arguments.check}'s: {len(sources) - len(differing)} of {len(sources)}")
        if differing:
            print("differing:", " ".join(differing[:10]))
            sys.exit(1)


if __name__ == "__main__":
    main()
