"""What the tests compare the package with: the zovik402 and zovik programs
of a build tree (ZOVIK_BUILD_DIR, by default the build/ folder beside
python/) or of one folder (ZOVIK_PROGRAMS_DIR, /usr/bin for the installed
ones), run on WAVE files written here by Python itself."""
import os
import struct
import subprocess
import wave
from pathlib import Path

import numpy as np
import pytest

BUILD = Path(os.environ.get("ZOVIK_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
# Where each program lies in a build tree.
IN_BUILD = {"zovik402": "zovik402", "zovik": "cmd/zovik"}


def program(name: str) -> Path:
    programs = os.environ.get("ZOVIK_PROGRAMS_DIR")
    path = Path(programs) / name if programs else BUILD / IN_BUILD[name]
    if not path.is_file():
        pytest.fail(f"{path} is missing: build the project first (tools/test.sh) or set ZOVIK_BUILD_DIR")
    return path


def zovik402(*arguments) -> None:
    subprocess.run([str(program("zovik402")), *map(str, arguments)], check=True, capture_output=True)


def zovik_command(*arguments) -> subprocess.CompletedProcess:
    return subprocess.run([str(program("zovik")), *map(str, arguments)], check=True, capture_output=True, text=True)


def write_wave(path: Path, frames: np.ndarray, rate: int) -> None:
    """A WAVE file of exactly these samples: PCM for unsigned 8-bit and
    signed 16- and 32-bit integers (Python's wave module), IEEE float for
    float32 and float64 (its format tag is 3)."""
    frames = np.asarray(frames)
    channels = 1 if frames.ndim == 1 else frames.shape[1]
    little = frames.astype(frames.dtype.newbyteorder("<"))
    if frames.dtype.kind == "f":
        data = little.tobytes()
        width = frames.dtype.itemsize
        fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * width, channels * width, width * 8)
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
        path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)
        return
    with wave.open(str(path), "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(frames.dtype.itemsize)
        out.setframerate(rate)
        out.writeframes(little.tobytes())


def wave_samples(path: Path) -> np.ndarray:
    """The 8-bit samples behind the canonical 44-byte header the programs
    write."""
    return np.frombuffer(path.read_bytes()[44:], dtype=np.uint8)


def speech_like(frames: int, seed: int = 1) -> np.ndarray:
    """Float samples in about -1..1 that move like sound: a few partials and
    noise, with quiet stretches (whose levels sit near zero, where the
    reduction to 8 bits rounds toward zero) and a few peaks beyond full
    scale (which the conversion clips)."""
    generator = np.random.default_rng(seed)
    time = np.arange(frames)
    tone = 0.5 * np.sin(time * 0.031) + 0.2 * np.sin(time * 0.173 + 1.0)
    envelope = 0.5 + 0.5 * np.sin(time * 0.0007)
    signal = tone * envelope + 0.05 * generator.standard_normal(frames)
    signal[frames // 3 : frames // 3 + 400] *= 0.003
    signal[frames // 2 : frames // 2 + 7] = 1.2
    return signal


def as_type(signal: np.ndarray, dtype: str) -> np.ndarray:
    """The signal in an integer or float type, full scale kept."""
    kind = np.dtype(dtype)
    if kind == np.uint8:
        return np.clip(np.round(signal * 127 + 128), 0, 255).astype(np.uint8)
    if kind.kind == "i":
        top = np.iinfo(kind).max
        return np.clip(np.round(signal * top), -top - 1, top).astype(kind)
    return signal.astype(kind)


@pytest.fixture
def work(tmp_path: Path) -> Path:
    return tmp_path
