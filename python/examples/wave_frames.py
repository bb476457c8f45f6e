"""Reads the frames of a PCM WAVE file (8, 16 or 32 bits, any channel
count) into a numpy array with Python's wave module, for the examples."""
import wave

import numpy as np

_TYPES = {1: np.uint8, 2: np.dtype("<i2"), 4: np.dtype("<i4")}


def read_wave(path):
    """(frames, rate): frames shaped (count, channels) in the file's own
    sample type, which zovik.write converts as the zovik command does."""
    with wave.open(str(path), "rb") as source:
        kind = _TYPES.get(source.getsampwidth())
        if kind is None:
            raise ValueError(f"{path}: {8 * source.getsampwidth()}-bit samples are not read here")
        raw = source.readframes(source.getnframes())
        frames = np.frombuffer(raw, dtype=kind).reshape(-1, source.getnchannels())
        return frames, source.getframerate()
