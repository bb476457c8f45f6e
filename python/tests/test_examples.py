"""The Dask example converts a folder on a local cluster to the zovik
command's bytes (the script compares every output with the command's and
fails on a difference)."""
import subprocess
import sys
from pathlib import Path

import numpy as np

from conftest import as_type, program, speech_like, write_wave

EXAMPLES = Path(__file__).resolve().parents[1] / "examples"


def test_the_dask_example_writes_the_command_bytes(work):
    sources = work / "sources"
    sources.mkdir()
    for index in range(30):
        signal = speech_like(4000 + 311 * index, seed=index)
        frames = np.stack([signal, signal[::-1]], axis=1) if index % 2 else signal
        write_wave(sources / f"take{index:02d}.wav", as_type(frames, ["int16", "uint8", "int32"][index % 3]), 16000)
    for options in ([], ["--best"]):
        run = subprocess.run(
            [sys.executable, str(EXAMPLES / "dask_convert.py"), str(sources), str(work / "out"), *options,
             "--workers", "2", "--per-task", "7", "--check", str(program("zovik"))],
            capture_output=True, text=True, timeout=300,
        )
        assert run.returncode == 0, run.stdout + run.stderr
        assert "outputs equal to" in run.stdout and ": 30 of 30" in run.stdout
