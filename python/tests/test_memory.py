"""Ten thousand calls of every kind hold no more memory than a few: neither
Python objects (tracemalloc) nor the library's buffers (the process's
resident size)."""
import io
import os
import tracemalloc
import warnings

import numpy as np

import zovik

CALLS = 10_000
FRAMES = 8192
# Each call allocates a few times FRAMES bytes in the library; a buffer kept
# from every call would add at least CALLS * FRAMES = 80 MB.
RESIDENT_BOUND = 24 * 2**20
TRACED_BOUND = 2 * 2**20


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def one_round(frames, stream, cut, best=False):
    coded = zovik.encode(frames, 8000)
    zovik.encode(frames[:1024], 8000, lam=4.0, window=256)
    if best:
        # The tuned encoder's search is slow: one call in fifty.
        zovik.encode(frames, 8000, best=True)
    zovik.decode(coded, dtype="int16")
    zovik.info(stream)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zovik.StreamWarning)
        zovik.decode(cut)
    for _ in zovik.blocks(stream, 4096, dtype="uint8"):
        pass
    with zovik.Encoder(io.BytesIO(), 8000) as encoder:
        encoder.write(frames)
    try:
        zovik.decode(b"not a stream at all")
    except zovik.Error:
        pass


def test_no_growth_over_ten_thousand_calls():
    frames = (np.sin(np.arange(FRAMES) * 0.01) * 20000).astype(np.int16)
    stream = zovik.encode(frames, 8000)
    cut = stream[: len(stream) // 2]
    # Warm up: caches, the allocator's pools, numpy's first calls.
    for call in range(200):
        one_round(frames, stream, cut, best=call % 50 == 0)
    tracemalloc.start()
    traced_before = tracemalloc.get_traced_memory()[0]
    resident_before = resident_bytes()
    for call in range(CALLS):
        one_round(frames, stream, cut, best=call % 50 == 0)
    traced_growth = tracemalloc.get_traced_memory()[0] - traced_before
    resident_growth = resident_bytes() - resident_before
    tracemalloc.stop()
    assert traced_growth < TRACED_BOUND, f"Python objects grew by {traced_growth} bytes"
    assert resident_growth < RESIDENT_BOUND, f"the process grew by {resident_growth} bytes"
