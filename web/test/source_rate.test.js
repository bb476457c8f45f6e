// The rate a compressed file declares, from headers laid out by hand after
// their formats' definitions, and from a FLAC file that sox writes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { declaredRate } from '../src/source_rate.js';

const bytes = (...parts) =>
  new Uint8Array(parts.flatMap((part) => (typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : part instanceof Uint8Array ? [...part] : part)));
const le32 = (value) => [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, value >>> 24];
// An Ogg page header whose one segment holds `packet`.
const oggPage = (packet) => bytes('OggS', 0, 2, new Array(20).fill(0), 1, packet.length, packet);
// A FLAC STREAMINFO block: block sizes, frame sizes, then 20 bits of rate.
const flac = (rate) => bytes('fLaC', 0x80, 0, 0, 34, 16, 0, 16, 0, 0, 0, 0, 0, 0, 0, rate >> 12, (rate >> 4) & 0xff, ((rate & 15) << 4) | 2, new Array(21).fill(0));

test('declaredRate reads each format\'s own rate', () => {
  const cases = [
    // 96,000 = 0x17700: bytes 0x17, 0x70, then 0x0 in the high nibble.
    ['FLAC at 96 kHz', flac(96000), { format: 'FLAC', rate: 96000 }],
    ['FLAC at 8 kHz', flac(8000), { format: 'FLAC', rate: 8000 }],
    // An ID3v2 tag of 0x101 = 257 bytes (digits 0, 0, 2, 1) before it.
    ['FLAC behind an ID3v2 tag', bytes('ID3', 4, 0, 0, 0, 0, 2, 1, new Array(257).fill(0), flac(22050)), { format: 'FLAC', rate: 22050 }],
    ['Ogg Vorbis at 11,025 Hz', oggPage(bytes(1, 'vorbis', le32(0), 2, le32(11025), new Array(14).fill(0))), { format: 'Ogg Vorbis', rate: 11025 }],
    ['Ogg Opus from 16 kHz input', oggPage(bytes('OpusHead', 1, 2, 0, 0, le32(16000), 0, 0, 0)), { format: 'Ogg Opus', rate: 48000 }],
    // 0xFB: MPEG-1 layer III; 0x90: bit rate 9, rate index 0.
    ['MP3, MPEG-1', bytes(0xff, 0xfb, 0x90, 0x44), { format: 'MP3', rate: 44100 }],
    // 0xF3: MPEG-2 layer III; 0x88: rate index 2.
    ['MP3, MPEG-2', bytes('ID3', 3, 0, 0, 0, 0, 0, 0, 0xff, 0xf3, 0x88, 0xc4), { format: 'MP3', rate: 16000 }],
    // 0xE3: MPEG-2.5 layer III; 0x84: rate index 1.
    ['MP3, MPEG-2.5', bytes(0xff, 0xe3, 0x84, 0xc4), { format: 'MP3', rate: 12000 }],
    ['MP3 with the reserved rate index', bytes(0xff, 0xfb, 0x9c, 0x44), null],
    ['MP3 with the reserved version', bytes(0xff, 0xeb, 0x90, 0x44), null],
    ['Ogg of another codec', oggPage(bytes('\x80theora', new Array(20).fill(0))), null],
    ['text', bytes('a shopping list, not a sound'), null],
    ['nothing', bytes(), null],
  ];
  for (const [name, input, expected] of cases) assert.deepEqual(declaredRate(input), expected, name);
});

test('declaredRate reads the rate of a FLAC file sox writes', () => {
  const work = mkdtempSync(join(tmpdir(), 'zovik-rate-'));
  try {
    for (const rate of [8000, 48000]) {
      const file = join(work, `${rate}.flac`);
      execFileSync('sox', ['-R', '-n', '-r', String(rate), '-b', '16', '-c', '2', file, 'synth', '0.2', 'sine', '440']);
      assert.deepEqual(declaredRate(readFileSync(file)), { format: 'FLAC', rate });
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
