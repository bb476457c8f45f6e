#!/usr/bin/env python3
"""Writes the README example's input, one second of a 441 Hz triangle wave
at 22,050 Hz, as an 8-bit mono WAVE file for the programs to compress."""
import struct
import sys

RATE = COUNT = 22050
samples = bytes(78 + 4 * abs(i % 50 - 25) for i in range(COUNT))
header = b'RIFF' + struct.pack('<I', 36 + COUNT) + b'WAVE'
header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE, 1, 8)
header += b'data' + struct.pack('<I', COUNT)
with open(sys.argv[1], 'wb') as out:
    out.write(header + samples)
