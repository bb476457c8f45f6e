"""Encoding arrays gives the zovik command's bytes on a WAVE file of the
same samples, with the historical encoder and the tuned one."""
import io

import numpy as np
import pytest

import zovik
from conftest import as_type, speech_like, write_wave, zovik_command

RATE = 22050


def command_bytes(work, frames, rate, *options):
    source = work / "source.wav"
    write_wave(source, frames, rate)
    out = work / "command.zk7"
    zovik_command("encode", "-q", "-f", *options, "-o", out, source)
    return out.read_bytes()


def stereo(signal):
    # The right channel differs from the left, so the fold to mono matters.
    return np.stack([signal, -0.6 * signal[::-1]], axis=1)


LAYOUTS = {
    "int16 mono": lambda s: as_type(s, "int16"),
    "no frames": lambda s: as_type(s[:0], "int16"),
    "int16 stereo": lambda s: as_type(stereo(s), "int16"),
    "uint8 stereo": lambda s: as_type(stereo(s), "uint8"),
    "int32 mono": lambda s: as_type(s, "int32"),
    "float32 mono": lambda s: as_type(s, "float32"),
    "float64 stereo": lambda s: as_type(stereo(s), "float64"),
    "float32 three channels": lambda s: as_type(np.stack([s, s[::-1], 0.3 * s], axis=1), "float32"),
    "float64 with NaN and infinities": lambda s: with_non_numbers(as_type(s, "float64")),
}


def with_non_numbers(frames):
    frames[100:110] = np.nan
    frames[200:205] = np.inf
    frames[300:305] = -np.inf
    return frames


@pytest.mark.parametrize("layout", LAYOUTS)
def test_write_equals_the_command(work, layout):
    frames = LAYOUTS[layout](speech_like(9000))
    expected = command_bytes(work, frames, RATE)
    target = work / "written.zk7"
    zovik.write(target, frames, RATE)
    assert target.read_bytes() == expected
    assert zovik.encode(frames, RATE) == expected


@pytest.mark.parametrize(
    "settings, options",
    [
        ({"window": 37}, ["-w", "37"]),
        ({"best": True}, ["--best"]),
        ({"best": True, "window": 128}, ["--best", "-w", "128"]),
        ({"lam": 6.0}, ["--lambda", "6"]),
        # A fixed trade-off is that trade-off, with or without best (the
        # command refuses the two together).
        ({"best": True, "lam": 2.5, "window": 200}, ["--lambda", "2.5", "-w", "200"]),
        ({"best": True, "tune": "snr"}, ["--best", "--tune", "snr"]),
        ({"lam": 9.0, "tune": "perceptual"}, ["--lambda", "9", "--tune", "perceptual"]),
        ({"quality": 7.5, "window": 160}, ["--quality", "7.5", "-w", "160"]),
        ({"quality": 3, "tune": "snr"}, ["--quality", "3", "--tune", "snr"]),
        ({"bitrate": 20.0}, ["--bitrate", "20"]),
    ],
    ids=lambda value: " ".join(value) if isinstance(value, list) else None,
)
def test_encoder_settings_equal_the_command_options(work, settings, options):
    frames = as_type(stereo(speech_like(12000, seed=3)), "int16")
    expected = command_bytes(work, frames, RATE, *options)
    assert zovik.encode(frames, RATE, **settings) == expected


def test_best_on_an_input_longer_than_the_window_choice_equals_the_command(work):
    # The tuned encoder chooses its window over the first 131,072 samples;
    # past them it codes as it goes.
    frames = as_type(speech_like(200_000, seed=5), "float32")
    expected = command_bytes(work, frames, RATE, "--best")
    out = io.BytesIO()
    zovik.write(out, frames, RATE, best=True)
    assert out.getvalue() == expected


def test_the_byte_order_of_an_array_does_not_change_the_stream():
    frames = as_type(stereo(speech_like(3000)), "int16")
    swapped = frames.astype(">i2")
    assert zovik.encode(swapped, RATE) == zovik.encode(frames, RATE)
    # A view with a stride (every other frame) is coded as its copy.
    assert zovik.encode(frames[::2], RATE) == zovik.encode(frames[::2].copy(), RATE)


def test_a_written_stream_decodes_to_the_same_waveform():
    # Lossy, so not equal; but a flipped sign, a lost channel or a wrong
    # scale would show in the correlation and the level.
    signal = 0.8 * np.sin(np.arange(20000) * 0.02)
    data, rate = zovik.decode(zovik.encode(signal, 8000))
    assert rate == 8000 and data.shape == signal.shape
    assert np.corrcoef(data, signal)[0, 1] > 0.95
    assert np.std(data) == pytest.approx(np.std(signal), rel=0.1)
