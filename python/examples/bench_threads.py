#!/usr/bin/python3
"""Measures how decoding scales over threads: four long streams decoded one
after the other on one thread, then on four threads at once. libzovik runs
without the GIL (cffi releases it around every call), so the four threads
should approach four times the speed on four free cores. Prints the
figures; asserts nothing.

    python3 bench_threads.py [--seconds 600] [--threads 4]
"""
import argparse
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import zovik

RATE = 22050


def long_stream(seconds, seed):
    generator = np.random.default_rng(seed)
    frames = seconds * RATE
    time_axis = np.arange(frames)
    signal = 0.4 * np.sin(time_axis * 0.03) + 0.1 * generator.standard_normal(frames)
    return zovik.encode(signal.astype(np.float32), RATE)


def decode_all(streams, threads):
    started = time.perf_counter()
    with ThreadPoolExecutor(max_workers=threads) as pool:
        for data, _ in pool.map(lambda stream: zovik.decode(stream, dtype="uint8"), streams):
            assert len(data) > 0
    return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=int, default=600, help="length of each stream")
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--repeat", type=int, default=3, help="best of this many runs")
    arguments = parser.parse_args()
    streams = [long_stream(arguments.seconds, seed) for seed in range(arguments.threads)]
    samples = arguments.threads * arguments.seconds * RATE
    one = min(decode_all(streams, 1) for _ in range(arguments.repeat))
    many = min(decode_all(streams, arguments.threads) for _ in range(arguments.repeat))
    print(f"{arguments.threads} streams of {arguments.seconds} s at {RATE} Hz ({samples / 1e6:.1f} M samples)")
    print(f"1 thread:  {one:.2f} s ({samples / one / 1e6:.1f} M samples/s)")
    print(f"{arguments.threads} threads: {many:.2f} s ({samples / many / 1e6:.1f} M samples/s)")
    print(f"speed-up:  {one / many:.2f}x")


if __name__ == "__main__":
    main()
