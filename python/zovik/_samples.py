"""Between numpy arrays and the codec's 8-bit mono samples.

Arrays become codec samples through the library's conversion
(zovik_convert), so that they are coded exactly as the zovik command codes a
WAVE file of the same samples. Codec samples become arrays here: a float is
(u8 - 128) / 128, an int16 the level shifted up by 8 bits, a uint8 the
sample itself.
"""
import numpy as np

from ._errors import check_status
from ._native import ffi, lib

# The array types the library converts, with the form it knows them by.
_FORMATS = {
    np.dtype(np.uint8): lib.ZOVIK_SAMPLE_U8,
    np.dtype(np.int16): lib.ZOVIK_SAMPLE_S16,
    np.dtype(np.int32): lib.ZOVIK_SAMPLE_S32,
    np.dtype(np.float32): lib.ZOVIK_SAMPLE_FLOAT,
    np.dtype(np.float64): lib.ZOVIK_SAMPLE_DOUBLE,
}

OUTPUT_TYPES = ("float64", "float32", "int16", "uint8")

MIDPOINT = 128


def codec_samples(data: "np.typing.ArrayLike") -> np.ndarray:
    """One codec sample per frame of `data`, shaped (frames,) or
    (frames, channels), as zovik_convert reduces it."""
    frames = np.asarray(data)
    if frames.ndim not in (1, 2):
        raise ValueError(f"data must be shaped (frames,) or (frames, channels), not {frames.shape}")
    native = frames.dtype.newbyteorder("=")
    form = _FORMATS.get(native)
    if form is None:
        names = ", ".join(sorted(str(known) for known in _FORMATS))
        raise TypeError(f"data of type {frames.dtype} cannot be encoded; give one of {names}")
    frames = np.ascontiguousarray(frames, dtype=native)
    count = frames.shape[0]
    channels = 1 if frames.ndim == 1 else frames.shape[1]
    samples = np.empty(count, dtype=np.uint8)
    into = ffi.from_buffer("unsigned char[]", samples, require_writable=True)
    status = lib.zovik_convert(ffi.from_buffer(frames), count, channels, form, into)
    check_status(status, "cannot convert the samples")
    return samples


def output_type(dtype: "np.typing.DTypeLike") -> np.dtype:
    """The numpy type for a dtype argument, refused unless it is one the
    package decodes to."""
    try:
        chosen = np.dtype(dtype)
    except TypeError as error:
        raise ValueError(f"dtype must be one of {', '.join(OUTPUT_TYPES)}") from error
    if chosen.name not in OUTPUT_TYPES:
        raise ValueError(f"dtype must be one of {', '.join(OUTPUT_TYPES)}, not {chosen.name}")
    return chosen


def from_codec_samples(samples: np.ndarray, dtype: np.dtype, always_2d: bool) -> np.ndarray:
    """Codec samples (a uint8 array the caller gives away) as an array of
    `dtype`, (frames, 1) when `always_2d`."""
    if dtype == np.uint8:
        data = samples
    elif dtype == np.int16:
        data = (samples.astype(np.int16) - MIDPOINT) << 8
    else:
        data = (samples.astype(dtype) - MIDPOINT) / dtype.type(MIDPOINT)
    return data.reshape(-1, 1) if always_2d else data


def check_rate(samplerate: int) -> int:
    """The rate as an int, or ValueError when a .zk7 header cannot hold it."""
    if isinstance(samplerate, bool) or int(samplerate) != samplerate or not 1 <= samplerate <= 65535:
        raise ValueError(
            f"a .zk7 stream holds sample rates of 1 to 65535 Hz, not {samplerate!r}: "
            "resample the audio to such a rate first (16000 Hz, say)"
        )
    return int(samplerate)
