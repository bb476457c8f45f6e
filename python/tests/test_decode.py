"""Decoding gives zovik402 d's samples, whatever the window size, from every
kind of source, and a cut stream decodes as that program decodes it."""
import io
import re
import warnings

import numpy as np
import pytest

import zovik
from zovik._native import lib
from conftest import as_type, speech_like, wave_samples, write_wave, zovik402, zovik_command

WINDOWS = [1, 37, 256]
RATE = 11025
FRAMES = 5000


@pytest.fixture(params=WINDOWS, ids=lambda n: f"N={n}")
def coded(request, work):
    """A stream zovik402 e made with window N and zovik402 d's samples of it."""
    window = request.param
    source = work / "source.wav"
    write_wave(source, as_type(speech_like(FRAMES), "uint8"), RATE)
    stream = work / "coded.zk7"
    zovik402("e", f"-ws{window}", source, stream)
    decoded = work / "decoded.wav"
    zovik402("d", stream, decoded)
    return window, stream, wave_samples(decoded)


def cut_copy(work, stream, keep):
    """The stream's first `keep` bytes, and zovik402 d's samples of them."""
    cut = work / "cut.zk7"
    cut.write_bytes(stream.read_bytes()[:keep])
    decoded = work / "cut.wav"
    zovik402("d", cut, decoded)
    return cut, wave_samples(decoded)


def test_samples_and_rate_equal_zovik402(coded):
    _, stream, expected = coded
    data, rate = zovik.read(stream, dtype="uint8")
    assert rate == RATE
    assert data.dtype == np.uint8 and data.shape == (FRAMES,)
    np.testing.assert_array_equal(data, expected)
    # The caller's to change, as any array.
    data[:] = 0
    assert data.sum() == 0


@pytest.mark.parametrize(
    "dtype, level",
    [
        # (u8 - 128) / 128: silence is 0, 0 is -1, 255 is 127/128.
        ("float64", lambda u8: (u8.astype(np.float64) - 128) / 128),
        ("float32", lambda u8: ((u8.astype(np.float64) - 128) / 128).astype(np.float32)),
        # The level shifted up by 8 bits: 0 is -32768, 255 is 32512.
        ("int16", lambda u8: ((u8.astype(np.int32) - 128) * 256).astype(np.int16)),
    ],
)
def test_output_types_scale_the_samples(coded, dtype, level):
    _, stream, expected = coded
    data, _ = zovik.read(stream, dtype=dtype)
    assert data.dtype == np.dtype(dtype) and data.flags.writeable
    np.testing.assert_array_equal(data, level(expected))


def test_every_source_and_shape_gives_the_same_samples(coded):
    _, stream, expected = coded
    raw = stream.read_bytes()
    with open(stream, "rb") as file:
        from_file, _ = zovik.read(file, dtype="uint8")
    for data in (
        from_file,
        zovik.read(str(stream), dtype="uint8")[0],
        zovik.read(io.BytesIO(raw), dtype="uint8")[0],
        zovik.read(bytearray(raw), dtype="uint8")[0],
        zovik.decode(memoryview(raw), dtype="uint8")[0],
    ):
        np.testing.assert_array_equal(data, expected)
    two_d, _ = zovik.read(stream, dtype="uint8", always_2d=True)
    assert two_d.shape == (FRAMES, 1)
    np.testing.assert_array_equal(two_d[:, 0], expected)


def test_info_agrees_with_the_command(coded):
    window, stream, _ = coded
    described = zovik.info(stream)
    # What the WAVE written above holds, and its block count by reasoning.
    assert (described.samplerate, described.frames, described.window) == (RATE, FRAMES, window)
    assert described.duration == pytest.approx(FRAMES / RATE)
    assert described.complete and described.blocks == -(-FRAMES // window)
    assert f"{described.blocks} blocks" in zovik_command("info", stream).stdout
    assert zovik.check(stream)


def test_a_cut_stream_decodes_as_zovik402_decodes_it_with_a_warning(coded, work):
    _, stream, _ = coded
    size = stream.stat().st_size
    cut, expected = cut_copy(work, stream, 18 + (size - 18) // 2)
    with pytest.warns(zovik.StreamWarning, match="ends before its last declared block") as caught:
        data, rate = zovik.read(cut, dtype="uint8")
    # The warning names the caller's line, not the package's.
    assert caught[0].filename == __file__
    np.testing.assert_array_equal(data, expected)
    assert rate == RATE and expected[-1] == 128
    # What zovik info says of it: "complete: no (K of M blocks)".
    said = re.search(r"complete: +no \((\d+) of (\d+) blocks", zovik_command("info", cut).stdout)
    held, declared = map(int, said.groups())
    described = zovik.info(cut)
    assert not described.complete and described.blocks == held and held < declared
    assert not zovik.check(cut)
    with pytest.raises(zovik.Error, match=f"{held} of its {declared} blocks") as refused:
        zovik.read(cut, strict=True)
    assert refused.value.status == lib.ZOVIK_ENDS_EARLY


def test_a_stream_cut_inside_its_header_is_refused(coded, work):
    _, stream, _ = coded
    with pytest.raises(zovik.Error) as refused:
        zovik.decode(stream.read_bytes()[:17])
    assert refused.value.status < 0


@pytest.mark.parametrize("ending", ["sound", "silence"])
def test_an_intact_stream_decodes_without_a_warning(coded, ending):
    window, stream, _ = coded
    if ending == "silence":
        # Ends on 128 as a cut stream does, and is whole all the same.
        stream = zovik.encode(np.concatenate([speech_like(3000), np.zeros(3000)]), RATE, window=window)
        assert zovik.decode(stream, dtype="uint8")[0][-1] == 128
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zovik.read(stream, strict=True)
        zovik.read(stream)


def test_a_stream_declaring_0_hz_has_no_duration(coded):
    _, stream, expected = coded
    # The rate is the 16-bit field at byte 8 of the header.
    silent_rate = bytearray(stream.read_bytes())
    silent_rate[8:10] = b"\0\0"
    described = zovik.info(bytes(silent_rate))
    assert described.samplerate == 0 and described.duration is None
    data, rate = zovik.decode(silent_rate, dtype="uint8")
    assert rate == 0
    np.testing.assert_array_equal(data, expected)
