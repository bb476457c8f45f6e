"""Decoding and encoding in pieces gives what the whole calls give."""
import io

import numpy as np
import pytest

import zovik
from zovik._native import lib
from conftest import as_type, speech_like

RATE = 16000


@pytest.fixture(scope="module")
def stream():
    return zovik.encode(as_type(speech_like(40_000), "int16"), RATE, window=37)


class Unseekable(io.RawIOBase):
    """A pipe's end: writes and reads in order, no seek, no tell."""

    def __init__(self, data=b""):
        self.taken = bytearray()
        self._data = io.BytesIO(data)

    def writable(self):
        return True

    def readable(self):
        return True

    def write(self, data):
        self.taken += data
        return len(data)

    def readinto(self, into):
        return self._data.readinto(into)


@pytest.mark.parametrize("blocksize", [1, 1000, 65536, 10**6])
def test_blocks_join_into_what_read_gives(stream, blocksize):
    whole, _ = zovik.decode(stream, dtype="float32")
    pieces = list(zovik.blocks(stream, blocksize, dtype="float32"))
    assert all(len(piece) == blocksize for piece in pieces[:-1]) and 0 < len(pieces[-1]) <= blocksize
    assert all(piece.flags.writeable for piece in pieces)
    np.testing.assert_array_equal(np.concatenate(pieces), whole)


def test_blocks_read_from_a_path_and_a_file_object(stream, work):
    path = work / "s.zk7"
    path.write_bytes(stream)
    whole, _ = zovik.decode(stream, dtype="int16")
    for source in (path, str(path), io.BytesIO(stream), io.BufferedReader(Unseekable(stream))):
        np.testing.assert_array_equal(np.concatenate(list(zovik.blocks(source, 777, dtype="int16"))), whole)
    two_d = next(zovik.blocks(path, 10, always_2d=True))
    assert two_d.shape == (10, 1)


def test_blocks_warn_of_a_cut_stream_before_the_first_piece(stream, work):
    cut = stream[: len(stream) // 3]
    with pytest.warns(zovik.StreamWarning, match="ends before its last declared block"):
        pieces = zovik.blocks(cut, 5000, dtype="uint8")
    with pytest.warns(zovik.StreamWarning):
        whole, _ = zovik.decode(cut, dtype="uint8")
    np.testing.assert_array_equal(np.concatenate(list(pieces)), whole)
    path = work / "cut.zk7"
    path.write_bytes(cut)
    with pytest.raises(zovik.Error) as refused:
        zovik.blocks(path, 5000, strict=True)
    assert refused.value.status == lib.ZOVIK_ENDS_EARLY


def chunks(frames, sizes):
    start = 0
    for size in sizes:
        yield frames[start : start + size]
        start += size
    yield frames[start:]


SIZES = [0, 1, 255, 256, 1000, 40_000, 3]


@pytest.mark.parametrize(
    "settings",
    [{}, {"window": 37}, {"best": True}, {"lam": 8.0, "window": 64}, {"quality": 6, "tune": "snr"}],
    ids=repr,
)
@pytest.mark.parametrize("frames_known", [False, True], ids=["length unknown", "length given"])
def test_encoder_pieces_equal_the_whole_call(work, settings, frames_known):
    frames = as_type(np.stack([speech_like(150_000), speech_like(150_000, seed=2)], axis=1), "float32")
    expected = zovik.encode(frames, RATE, **settings)
    declared = {"frames": len(frames)} if frames_known else {}
    path = work / "pieces.zk7"
    with zovik.Encoder(path, RATE, **settings, **declared) as encoder:
        for chunk in chunks(frames, SIZES):
            encoder.write(chunk)
    assert path.read_bytes() == expected
    # Into a file object that already holds something, and into a pipe.
    memory = io.BytesIO(b"before")
    memory.seek(0, io.SEEK_END)
    pipe = Unseekable()
    for target in (memory, pipe):
        with zovik.Encoder(target, RATE, **settings, **declared) as encoder:
            for chunk in chunks(frames, SIZES):
                encoder.write(chunk)
    assert memory.getvalue() == b"before" + expected
    assert bytes(pipe.taken) == expected


def test_an_encoder_given_more_frames_than_fed_declares_those_fed():
    frames = as_type(speech_like(5000), "int16")
    memory = io.BytesIO()
    with zovik.Encoder(memory, RATE, frames=10 * len(frames)) as encoder:
        encoder.write(frames)
    assert memory.getvalue() == zovik.encode(frames, RATE)
