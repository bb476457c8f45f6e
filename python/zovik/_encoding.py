"""Encoding numpy arrays into .zk7 streams, whole or in pieces, with the
historical encoder or the tuned one."""
import math
import shutil
import tempfile
from types import TracebackType
from typing import BinaryIO, Optional, Type

import numpy as np

from ._errors import Error, check_status
from ._native import ffi, lib
from ._replacing import ReplacingFile
from ._samples import check_rate, codec_samples
from ._sources import Target, is_file_object, put
from ._streams import Sink


_TUNES = {"perceptual": lib.ZOVIK_TUNE_PERCEPTUAL, "snr": lib.ZOVIK_TUNE_SNR}


def _tuning(
    best: bool,
    lam: Optional[float],
    window: Optional[int],
    tune: Optional[str] = None,
    quality: Optional[float] = None,
    bitrate: Optional[float] = None,
) -> "ffi.CData | None":
    """The tuned encoder's settings as the zovik command makes them from
    --best, --lambda, --quality, --bitrate, --tune and -w, or None for the
    historical encoder."""
    aims = [name for name, value in (("lam", lam), ("quality", quality), ("bitrate", bitrate)) if value is not None]
    if len(aims) > 1:
        raise ValueError("give at most one of lam, quality and bitrate, not " + " and ".join(aims))
    if tune is not None and tune not in _TUNES:
        raise ValueError("tune must be 'perceptual' or 'snr', not %r" % (tune,))
    if not best and not aims:
        if tune is not None:
            raise ValueError("tune needs the tuned encoder: best=True, lam, quality or bitrate")
        return None
    chosen_lambda = lib.ZOVIK_LAMBDA_HISTORICAL_SIZE
    if lam is not None:
        chosen_lambda = float(lam)
    if quality is not None:
        chosen_lambda = lib.zovik_quality_lambda(float(quality))
        if chosen_lambda < 0:
            raise ValueError("quality must be a number from 0 to 10, not %r" % (quality,))
    bits_per_second = 0
    if bitrate is not None:
        if not 0.1 <= float(bitrate) <= 1000:
            raise ValueError("bitrate must be 0.1 to 1000 kbit/s, not %r" % (bitrate,))
        # Rounded half up, as the command rounds it.
        bits_per_second = math.floor(float(bitrate) * 1000 + 0.5)
    return ffi.new(
        "zovik_tuning *",
        {
            "lambda": chosen_lambda,
            "window_size": 0 if window is None else window,
            "bit_rate": bits_per_second,
            "tune": _TUNES[tune or "perceptual"],
        },
    )


def _historical_window(window: Optional[int]) -> int:
    return lib.ZOVIK_DEFAULT_WINDOW if window is None else window


def encode(
    data: "np.typing.ArrayLike",
    samplerate: int,
    best: bool = False,
    lam: Optional[float] = None,
    window: Optional[int] = None,
    *,
    tune: Optional[str] = None,
    quality: Optional[float] = None,
    bitrate: Optional[float] = None,
) -> bytes:
    """Encodes samples into a .zk7 stream and returns its bytes.

    ``data`` is shaped ``(frames,)`` or ``(frames, channels)``, of type
    int16, int32, float32, float64 or uint8, and is reduced to the codec's
    8-bit mono by the library's rule, so the bytes equal ``zovik encode``'s
    on a WAVE file of the same samples. ``best`` uses the tuned encoder at
    the historical encoder's size (``zovik encode --best``); ``lam`` the
    tuned encoder at a fixed trade-off (``--lambda``: larger gives smaller
    streams, 4 is near the historical size), with or without ``best``;
    ``quality`` a fixed level from 0 (smallest) to 10 (``--quality``);
    ``bitrate`` the kilobits per second to aim at (``--bitrate``). At most
    one of ``lam``, ``quality`` and ``bitrate`` is given. ``tune`` is what
    the tuned encoder counts as noise (``--tune``): ``"perceptual"``, the
    default, or ``"snr"``. ``window`` is the DCT window size, 1 to 256
    (``-w``): by default 256 for the historical encoder, and chosen per file
    by the tuned one. A rate outside 1..65535 raises ValueError, as do
    settings the command would refuse.
    """
    rate = check_rate(samplerate)
    samples = codec_samples(data)
    tuning = _tuning(best, lam, window, tune, quality, bitrate)
    stream = ffi.new("unsigned char **")
    size = ffi.new("size_t *")
    source = ffi.from_buffer("unsigned char[]", samples)
    if tuning is None:
        status = lib.zovik_encode(source, len(samples), rate, _historical_window(window), stream, size)
    else:
        status = lib.zovik_encode_tuned_ex(source, len(samples), rate, tuning, stream, size)
    try:
        check_status(status, "cannot encode")
        return ffi.unpack(ffi.cast("char *", stream[0]), size[0])
    finally:
        lib.zovik_free(stream[0])


def write(
    file: Target,
    data: "np.typing.ArrayLike",
    samplerate: int,
    best: bool = False,
    lam: Optional[float] = None,
    window: Optional[int] = None,
    *,
    tune: Optional[str] = None,
    quality: Optional[float] = None,
    bitrate: Optional[float] = None,
) -> None:
    """Encodes samples as :func:`encode` does and writes the stream to a
    path or a binary file object."""
    put(file, encode(data, samplerate, best, lam, window, tune=tune, quality=quality, bitrate=bitrate))


class Encoder:
    """Encodes a stream in pieces::

        with zovik.Encoder("out.zk7", 22050, best=True) as encoder:
            for chunk in chunks:
                encoder.write(chunk)

    The settings are those of :func:`encode`; the pieces together give the
    bytes :func:`encode` gives for all of them at once. ``frames``, when
    known, is declared in the header from the start; otherwise the header is
    written again at the end. A file object that cannot seek receives the
    whole stream at :meth:`close`, which is held in a temporary file until
    then. A path takes the stream at :meth:`close`, when it is complete:
    until then, and after a failure, it keeps what it held. The tuned
    encoder's output begins once it has chosen its window
    size (after 131,072 samples, or at the end for a shorter input).
    """

    def __init__(
        self,
        file: Target,
        samplerate: int,
        best: bool = False,
        lam: Optional[float] = None,
        window: Optional[int] = None,
        frames: Optional[int] = None,
        *,
        tune: Optional[str] = None,
        quality: Optional[float] = None,
        bitrate: Optional[float] = None,
    ) -> None:
        rate = check_rate(samplerate)
        tuning = _tuning(best, lam, window, tune, quality, bitrate)
        self._replacing = None if is_file_object(file) else ReplacingFile(file)  # type: ignore[arg-type]
        self._target: BinaryIO = file if self._replacing is None else self._replacing.file  # type: ignore[assignment]
        self._encoder = ffi.NULL
        self._sink = Sink()
        try:
            seekable = self._target.seekable() if hasattr(self._target, "seekable") else False
            self._start = self._target.tell() if seekable else 0
            self._output: BinaryIO = self._target if seekable else tempfile.TemporaryFile()
            expected = lib.ZOVIK_UNKNOWN_LENGTH if frames is None else frames
            error = ffi.new("int *")
            if tuning is None:
                self._encoder = lib.zovik_encoder_create(
                    rate, _historical_window(window), expected, self._sink.write_fn, self._sink.user, error
                )
            else:
                self._encoder = lib.zovik_encoder_create_tuned_ex(
                    rate, tuning, expected, self._sink.write_fn, self._sink.user, error
                )
            if self._encoder == ffi.NULL:
                check_status(error[0], "cannot encode")
            self._drain()
        except BaseException:
            self._abandon()
            raise

    def write(self, data: "np.typing.ArrayLike") -> None:
        """Encodes more frames, shaped and typed as for :func:`encode`."""
        if self._encoder == ffi.NULL:
            raise Error(lib.ZOVIK_ERR_ARGUMENT, "the encoder is closed")
        samples = codec_samples(data)
        status = lib.zovik_encoder_feed(self._encoder, ffi.from_buffer("unsigned char[]", samples), len(samples))
        self._drain()
        check_status(status, "cannot encode")

    def close(self) -> None:
        """Codes the last block and completes the stream's header."""
        if self._encoder == ffi.NULL:
            return
        try:
            header = ffi.new("unsigned char[]", lib.ZOVIK_HEADER_SIZE)
            check_status(lib.zovik_encoder_finish(self._encoder, header), "cannot encode")
            self._drain()
            end = self._output.tell()
            self._output.seek(self._start if self._output is self._target else 0)
            self._output.write(ffi.buffer(header))
            self._output.seek(end)
            if self._output is not self._target:
                self._output.seek(0)
                shutil.copyfileobj(self._output, self._target)
        except BaseException:
            self._abandon()
            raise
        self._release()
        if self._replacing is not None:
            try:
                self._replacing.commit()
            except BaseException:
                self._replacing.abandon()
                raise

    def _drain(self) -> None:
        taken = self._sink.take()
        if taken:
            self._output.write(taken)

    def _release(self) -> None:
        lib.zovik_encoder_destroy(self._encoder)
        self._encoder = ffi.NULL
        self._sink.close()
        if self._output is not self._target:
            self._output.close()

    def _abandon(self) -> None:
        """Releases everything after a failure; a path given keeps what it
        held before, rather than a half-written stream."""
        self._release()
        if self._replacing is not None:
            self._replacing.abandon()

    def __enter__(self) -> "Encoder":
        return self

    def __exit__(
        self, kind: Optional[Type[BaseException]], value: Optional[BaseException], trace: Optional[TracebackType]
    ) -> None:
        if kind is None:
            self.close()
        elif self._encoder != ffi.NULL:
            self._abandon()
