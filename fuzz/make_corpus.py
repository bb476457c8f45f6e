#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Usage: make_corpus.py <path of a built zovik402>

The WAVE seeds are small files of every supported layout; the .zk7 seeds are
those files encoded by the program at several window sizes, plus headers
that the decoder must refuse; the front-end seeds are argument vectors that
reach each of its paths.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def wave(frames, channels, bits, fmt_extra=b"", rate=8000):
    width = 1 if bits <= 8 else 2
    samples = []
    for i in range(frames):
        x = math.sin(i * 0.07) * 0.8 + 0.15 * math.sin(i * 1.3)
        for c in range(channels):
            v = x if c == 0 else 0.5 * x
            if width == 1:
                samples.append(struct.pack("<B", max(0, min(255, int(128 + 127 * v)))))
            else:
                samples.append(struct.pack("<h", int(32000 * v)))
    data = b"".join(samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * width, channels * width, bits) + fmt_extra
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def zk7_header(rate, count, window):
    return b"KVTzk7" + struct.pack("<HHIHH", 0, rate, count, window, 0)


def write(target, name, content):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(content)


def encode(program, wav, window):
    with tempfile.TemporaryDirectory() as work:
        wav_path = os.path.join(work, "in.wav")
        zk7_path = os.path.join(work, "out.zk7")
        with open(wav_path, "wb") as f:
            f.write(wav)
        subprocess.run([program, "e", "-ws%d" % window, wav_path, zk7_path], check=True, stdout=subprocess.DEVNULL)
        with open(zk7_path, "rb") as f:
            return f.read()


def main():
    program = sys.argv[1]
    waves = {
        "mono8": wave(300, 1, 8),
        "stereo16": wave(120, 2, 16),
        "mono12": wave(150, 1, 12),
        "mono4": wave(200, 1, 4),
        "stereo8": wave(150, 2, 8),
        "fmt18": wave(100, 1, 8, fmt_extra=b"\0\0"),
        "empty": wave(0, 1, 8),
    }
    # Encoder seeds: the first byte is the window size less one.
    for name, content in waves.items():
        for window in (256, 1, 37):
            write("encode", "%s-ws%d" % (name, window), bytes([window - 1]) + content)

    # Decoder seeds: encoded files, and headers to refuse.
    for window in (256, 100, 37, 8, 1):
        write("decode", "mono8-ws%d" % window, encode(program, waves["mono8"], window))
    write("decode", "stereo16-ws64", encode(program, waves["stereo16"], 64))
    write("decode", "header-only", zk7_header(8000, 500, 256))
    write("decode", "window-0", zk7_header(8000, 10, 0))
    write("decode", "window-300", zk7_header(8000, 10, 300))
    write("decode", "bad-magic", b"KVTzk8" + zk7_header(8000, 10, 256)[6:])

    # Interface seeds: four bytes seeding the piece sizes, then a WAVE file
    # or a stream.
    for seed, (name, content) in enumerate(list(waves.items())[:3]):
        write("api", "wave-" + name, bytes([seed * 37 + 1, 0, 0, 0]) + content)
    for window in (256, 37, 1):
        write("api", "stream-ws%d" % window, bytes([window % 256, 3, 0, 0]) + encode(program, waves["mono8"], window))
    write("api", "header-only", bytes([5, 0, 0, 0]) + zk7_header(8000, 500, 256))

    # Front-end seeds: arguments separated by zero bytes.
    vectors = {
        "encode": ["e", "in", "out"],
        "encode-window": ["e", "-ws100", "in.wav", "out.zk7"],
        "encode-stereo": ["E", "st", "-ws300", "x"],
        "encode-window-odd": ["e", "-ws1e3", "in", "o", "extra"],
        "decode": ["d", "in", "out"],
        "decode-extra": ["d", "in.zk7", "out", "-ws5"],
        "help": ["h"],
        "bad-mode": ["x", "in", "out"],
        "no-files": ["e", "-ws100", "-x", "in"],
        "same-file": ["e", "in", "link"],
        "directory": ["e", "folder", "o"],
        "full": ["e", "in", "full"],
        "decode-full": ["d", "in", "full"],
        "missing": ["d", "nothing", "out"],
    }
    for name, args in vectors.items():
        write("frontend", name, b"\0".join(a.encode() for a in args))


if __name__ == "__main__":
    main()
