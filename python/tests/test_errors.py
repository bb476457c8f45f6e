"""Every failure raises what the package promises: zovik.Error with the
library's status and text, ValueError for a rate to resample, TypeError and
ValueError for arrays and arguments the package cannot take."""
import io
import os
import resource
import struct

import numpy as np
import pytest

import zovik
from zovik._native import ffi, lib

RATE = 8000


@pytest.fixture(scope="module")
def stream():
    return zovik.encode(np.sin(np.arange(3000) * 0.05), RATE, window=100)


def library_text(status):
    return ffi.string(lib.zovik_strerror(status)).decode()


def with_window(stream, window):
    # The window size is the 16-bit field at byte 14 of the header.
    return stream[:14] + struct.pack("<H", window) + stream[16:]


@pytest.mark.parametrize(
    "damage, status",
    [
        (lambda s: b"", lib.ZOVIK_ERR_SHORT_HEADER),
        (lambda s: s[:17], lib.ZOVIK_ERR_SHORT_HEADER),
        (lambda s: b"KVTzk8" + s[6:], lib.ZOVIK_ERR_NOT_ZK7),
        (lambda s: with_window(s, 0), lib.ZOVIK_ERR_BAD_WINDOW),
        (lambda s: with_window(s, 257), lib.ZOVIK_ERR_BAD_WINDOW),
    ],
    ids=["empty", "17 bytes", "signature", "window 0", "window 257"],
)
@pytest.mark.parametrize("call", ["read", "decode", "info", "check", "blocks"])
def test_a_bad_stream_raises_the_library_status(stream, damage, status, call):
    bad = damage(stream)
    with pytest.raises(zovik.Error) as refused:
        result = getattr(zovik, call)(bad)
        if call == "blocks":
            list(result)
    assert refused.value.status == status
    assert refused.value.text == library_text(status)
    assert library_text(status) in str(refused.value)


def test_a_bad_stream_read_in_pieces_raises_when_its_header_is_fed(stream):
    with pytest.raises(zovik.Error) as refused:
        list(zovik.blocks(io.BytesIO(b"KVTzk8" + stream[6:]), 100))
    assert refused.value.status == lib.ZOVIK_ERR_NOT_ZK7


@pytest.mark.parametrize("rate", [0, -1, 65536, 96000, 8000.5])
def test_a_rate_a_stream_cannot_hold_asks_to_resample(rate, work):
    frames = np.zeros(10, dtype=np.int16)
    for attempt in (
        lambda: zovik.encode(frames, rate),
        lambda: zovik.write(work / "x.zk7", frames, rate),
        lambda: zovik.Encoder(io.BytesIO(), rate),
    ):
        with pytest.raises(ValueError, match="resample"):
            attempt()


@pytest.mark.parametrize(
    "settings",
    [{"window": 0}, {"window": 257}, {"best": True, "window": 257}, {"lam": float("nan")}, {"lam": float("inf")}],
    ids=repr,
)
def test_settings_the_library_refuses_raise_its_argument_status(settings):
    for attempt in (
        lambda: zovik.encode(np.zeros(10), RATE, **settings),
        lambda: zovik.Encoder(io.BytesIO(), RATE, **settings),
    ):
        with pytest.raises(zovik.Error) as refused:
            attempt()
        assert refused.value.status == lib.ZOVIK_ERR_ARGUMENT


@pytest.mark.parametrize(
    "settings, message",
    [
        ({"lam": 4, "quality": 5}, "at most one"),
        ({"quality": 5, "bitrate": 24}, "at most one"),
        ({"quality": 11}, "quality"),
        ({"quality": float("nan")}, "quality"),
        ({"bitrate": 0.05}, "bitrate"),
        ({"best": True, "tune": "loud"}, "tune"),
        ({"tune": "snr"}, "tuned encoder"),
    ],
    ids=repr,
)
def test_settings_the_command_refuses_raise_value_error(settings, message):
    for attempt in (
        lambda: zovik.encode(np.zeros(10), RATE, **settings),
        lambda: zovik.Encoder(io.BytesIO(), RATE, **settings),
    ):
        with pytest.raises(ValueError, match=message):
            attempt()


@pytest.mark.parametrize(
    "data, error",
    [
        (np.zeros(10, dtype=np.int8), TypeError),
        (np.zeros(10, dtype=np.int64), TypeError),
        (np.zeros(10, dtype=np.complex64), TypeError),
        (np.zeros(10, dtype=bool), TypeError),
        (np.zeros((4, 2, 2), dtype=np.int16), ValueError),
        (np.zeros(()), ValueError),
    ],
    ids=["int8", "int64", "complex", "bool", "3-D", "0-D"],
)
def test_arrays_the_package_cannot_code(data, error):
    with pytest.raises(error):
        zovik.encode(data, RATE)
    with zovik.Encoder(io.BytesIO(), RATE) as encoder, pytest.raises(error):
        encoder.write(data)


def test_frames_of_no_channels_raise_the_library_status():
    with pytest.raises(zovik.Error) as refused:
        zovik.encode(np.zeros((5, 0), dtype=np.int16), RATE)
    assert refused.value.status == lib.ZOVIK_ERR_ARGUMENT


@pytest.mark.parametrize("dtype", ["int32", "float16", "complex128", "no such type"])
def test_an_output_type_the_package_cannot_give(stream, dtype):
    with pytest.raises(ValueError, match="dtype"):
        zovik.decode(stream, dtype=dtype)
    with pytest.raises(ValueError, match="dtype"):
        zovik.blocks(stream, 10, dtype=dtype)


@pytest.mark.parametrize("blocksize", [0, -5, 2.5])
def test_a_blocksize_below_one_frame(stream, blocksize):
    with pytest.raises(ValueError, match="blocksize"):
        zovik.blocks(stream, blocksize)


def test_a_closed_encoder_refuses_more_frames():
    encoder = zovik.Encoder(io.BytesIO(), RATE)
    encoder.close()
    with pytest.raises(zovik.Error):
        encoder.write(np.zeros(10))
    encoder.close()


def test_an_encoder_left_by_an_exception_removes_the_file_it_made(work):
    path = work / "half.zk7"
    with pytest.raises(RuntimeError):
        with zovik.Encoder(path, RATE) as encoder:
            encoder.write(np.zeros(1000))
            raise RuntimeError("stopped")
    assert list(work.iterdir()) == []


def write_past_a_size_limit(path):
    # Python ignores SIGXFSZ, so a write past the limit fails as a full disk
    # would: with OSError, part of the stream written.
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1000, hard))
    try:
        zovik.write(path, np.sin(np.arange(20000) * 0.05), RATE)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))


def feed_an_encoder_bad_frames(path):
    with zovik.Encoder(path, RATE) as encoder:
        encoder.write(np.zeros(1000))
        encoder.write(np.zeros((10, 0)))


@pytest.mark.parametrize(
    "fail, error",
    [(write_past_a_size_limit, OSError), (feed_an_encoder_bad_frames, zovik.Error)],
    ids=["write", "Encoder"],
)
def test_a_failure_keeps_the_file_that_was_there(fail, error, work):
    path = work / "kept.zk7"
    path.write_bytes(b"what the user had")
    with pytest.raises(error):
        fail(path)
    assert path.read_bytes() == b"what the user had"
    assert [p.name for p in work.iterdir()] == ["kept.zk7"]


def test_a_replaced_file_keeps_its_mode_and_a_link_its_target(stream, work):
    target = work / "target.zk7"
    target.write_bytes(b"old")
    target.chmod(0o640)
    link = work / "link.zk7"
    link.symlink_to(target.name)
    zovik.write(link, np.sin(np.arange(3000) * 0.05), RATE, window=100)
    assert link.is_symlink()
    assert target.read_bytes() == stream
    assert target.stat().st_mode & 0o777 == 0o640
    assert sorted(p.name for p in work.iterdir()) == ["link.zk7", "target.zk7"]


def test_a_new_file_takes_the_mode_the_umask_allows(stream, work):
    old_mask = os.umask(0o027)
    try:
        zovik.write(work / "new.zk7", np.sin(np.arange(3000) * 0.05), RATE, window=100)
    finally:
        os.umask(old_mask)
    assert (work / "new.zk7").stat().st_mode & 0o777 == 0o640


def test_a_text_file_object_is_refused(stream, work):
    path = work / "s.zk7"
    path.write_bytes(stream)
    with open(path, "r", encoding="latin-1") as text:
        with pytest.raises(TypeError, match="binary"):
            zovik.read(text)
