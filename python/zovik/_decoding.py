"""Decoding .zk7 streams into numpy arrays, whole or in pieces, and what a
stream's header and blocks say."""
import mmap
import os
import warnings
from typing import Iterator, NamedTuple, Optional, Tuple

import numpy as np

from ._errors import ENDS_EARLY, Error, StreamWarning, check_status, status_text
from ._native import ffi, lib
from ._samples import MIDPOINT, from_codec_samples, output_type
from ._sources import Source, is_bytes, is_file_object, pieces, whole
from ._streams import Sink


class Info(NamedTuple):
    """What a .zk7 stream declares and holds."""

    samplerate: int
    """Hz, as the header stores it (0 is possible in a stream)."""
    frames: int
    """The decoded length in samples."""
    duration: Optional[float]
    """Seconds, or None for a rate of 0."""
    window: int
    """The DCT window size, 1 to 256."""
    complete: bool
    """Whether the stream holds every block its header declares."""
    blocks: int
    """The whole blocks the stream holds."""


class _Checked(NamedTuple):
    header: "ffi.CData"
    blocks: int
    declared_blocks: int
    complete: bool


def _examine(stream: "bytes | bytearray | memoryview") -> _Checked:
    header = ffi.new("zovik_info *")
    blocks = ffi.new("uint64_t *")
    # Released on the way out, so that a mapped file can be closed after.
    with ffi.from_buffer("unsigned char[]", stream) as view:
        check_status(lib.zovik_read_info(view, len(view), header), "not a .zk7 stream")
        status = lib.zovik_check(view, len(view), blocks)
    if status not in (lib.ZOVIK_OK, ENDS_EARLY):
        check_status(status, "not a .zk7 stream")
    declared = -(-header.samples // header.window_size)
    return _Checked(header, blocks[0], declared, status == lib.ZOVIK_OK)


def _examine_file(path: "str | os.PathLike[str]") -> _Checked:
    """Checks a file through a mapping of it, without reading it in."""
    with open(path, "rb") as file:
        if os.fstat(file.fileno()).st_size == 0:
            return _examine(b"")
        with mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
            return _examine(mapped)


def _report_cut(checked: _Checked, strict: bool, stacklevel: int) -> None:
    """Warns of a stream cut short, or with `strict` refuses it; the warning
    names the caller `stacklevel` frames up (1 being this function)."""
    if checked.complete:
        return
    held = f"the stream holds {checked.blocks} of its {checked.declared_blocks} blocks"
    if strict:
        raise Error(ENDS_EARLY, context=held)
    warnings.warn(
        f"{held}: {status_text(ENDS_EARLY)}; the rest decodes as silence", StreamWarning, stacklevel=stacklevel
    )


def decode(
    stream: "bytes | bytearray | memoryview", dtype: str = "float64", always_2d: bool = False, strict: bool = False
) -> Tuple[np.ndarray, int]:
    """Decodes a whole .zk7 stream held in memory.

    Returns ``(data, samplerate)`` as :func:`read` does. A stream cut short
    decodes with a :class:`StreamWarning`, the missing samples being silence,
    unless ``strict`` is true, when it raises :class:`Error`.
    """
    return _decode_whole(stream, dtype, always_2d, strict)


def read(file: Source, dtype: str = "float64", always_2d: bool = False, strict: bool = False) -> Tuple[np.ndarray, int]:
    """Reads a .zk7 file.

    ``file`` is a path, a binary file object or the stream's bytes. Returns
    ``(data, samplerate)``: ``data`` shaped ``(frames,)`` (``(frames, 1)``
    with ``always_2d``) of ``dtype``: ``"float64"`` or ``"float32"`` as
    ``(u8 - 128) / 128``, ``"int16"`` as the level shifted up by 8 bits,
    ``"uint8"`` as the codec's samples (128 is silence). A stream cut short
    decodes with a :class:`StreamWarning` (the missing samples are silence),
    or raises :class:`Error` with ``strict``.
    """
    return _decode_whole(whole(file), dtype, always_2d, strict)


def _decode_whole(
    stream: "bytes | bytearray | memoryview", dtype: str, always_2d: bool, strict: bool
) -> Tuple[np.ndarray, int]:
    chosen = output_type(dtype)
    samples = ffi.new("unsigned char **")
    count = ffi.new("size_t *")
    header = ffi.new("zovik_info *")
    with ffi.from_buffer("unsigned char[]", stream) as view:
        status = lib.zovik_decode(view, len(view), samples, count, header)
    if status != lib.ZOVIK_OK:
        lib.zovik_free(samples[0])
        check_status(status, "cannot decode")
    # The array holds the library's buffer, which goes back with it: uint8
    # samples are handed on without a copy.
    owned = ffi.gc(samples[0], lib.zovik_free, size=count[0])
    decoded = np.frombuffer(ffi.buffer(owned, count[0]), dtype=np.uint8)
    data = from_codec_samples(decoded, chosen, always_2d)
    # The silence that pads a cut stream is its last sample: any other last
    # sample shows every block there, and spares checking the stream, which
    # takes about as long again as decoding it.
    if len(decoded) > 0 and decoded[-1] == MIDPOINT:
        # Warned of in the name of whoever called read or decode.
        _report_cut(_examine(stream), strict, stacklevel=4)
    return data, header.sample_rate


def info(file: Source) -> Info:
    """What a .zk7 file declares (rate, length, window) and whether it holds
    every block; :class:`Error` when it is no .zk7 stream."""
    checked = _examine(whole(file))
    header = checked.header
    duration = header.samples / header.sample_rate if header.sample_rate else None
    return Info(
        header.sample_rate,
        header.samples,
        duration,
        header.window_size,
        checked.complete,
        checked.blocks,
    )


def check(file: Source) -> bool:
    """True when a .zk7 file holds every block its header declares, False
    when it ends early (it still decodes); :class:`Error` when it is no .zk7
    stream."""
    return info(file).complete


def blocks(
    file: Source, blocksize: int = 65536, dtype: str = "float64", always_2d: bool = False, strict: bool = False
) -> Iterator[np.ndarray]:
    """Decodes a .zk7 file in pieces of ``blocksize`` frames (the last one
    shorter), holding only a piece of the stream at a time.

    Together the pieces equal :func:`read`'s data. A path or bytes is first
    checked whole for a cut (warned of, or refused with ``strict``, as by
    :func:`read`); a file object is only read in order, and the library's
    decoder cannot tell a stream cut short from there.
    """
    if int(blocksize) != blocksize or blocksize < 1:
        raise ValueError(f"blocksize must be a whole number of at least 1, not {blocksize!r}")
    chosen = output_type(dtype)
    if is_bytes(file):
        _report_cut(_examine(file), strict, stacklevel=3)  # type: ignore[arg-type]
    elif not is_file_object(file):
        _report_cut(_examine_file(file), strict, stacklevel=3)  # type: ignore[arg-type]
    return _decoded_pieces(file, int(blocksize), chosen, always_2d)


def _decoded_pieces(file: Source, blocksize: int, dtype: np.dtype, always_2d: bool) -> Iterator[np.ndarray]:
    pending = bytearray()
    with Sink() as sink:
        error = ffi.new("int *")
        decoder = lib.zovik_decoder_create(sink.write_fn, sink.user, error)
        if decoder == ffi.NULL:
            check_status(error[0], "cannot decode")
        try:
            for piece in pieces(file):
                fed = lib.zovik_decoder_feed(decoder, ffi.from_buffer("unsigned char[]", piece), len(piece))
                check_status(fed, "cannot decode")
                sink.move_into(pending)
                while len(pending) >= blocksize:
                    yield _piece(pending, blocksize, dtype, always_2d)
            check_status(lib.zovik_decoder_finish(decoder), "cannot decode")
            sink.move_into(pending)
            while pending:
                yield _piece(pending, blocksize, dtype, always_2d)
        finally:
            lib.zovik_decoder_destroy(decoder)


def _piece(pending: bytearray, size: int, dtype: np.dtype, always_2d: bool) -> np.ndarray:
    taken = np.array(pending[:size], dtype=np.uint8)
    del pending[:size]
    return from_codec_samples(taken, dtype, always_2d)
