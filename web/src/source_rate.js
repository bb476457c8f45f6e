// The sample rate a compressed sound file declares in its first bytes, for
// the formats the page leaves to the browser's decoder (FLAC, Ogg Vorbis,
// Ogg Opus, MP3). The browser decodes at whatever rate it is asked for, so
// the page asks for this one: the samples then come at the file's own rate,
// as the zovik command reads them, rather than resampled to a fixed one.
//
// The page loads this file as a classic script, with its `export` keyword
// removed (tools/web.sh); Node's tests import it as it is.

// MPEG audio frame headers: the rates by version and index.
const MPEG_RATES = {
  3: [44100, 48000, 32000], // MPEG-1
  2: [22050, 24000, 16000], // MPEG-2
  0: [11025, 12000, 8000], // MPEG-2.5
};

// The bytes of an ID3v2 tag at the start (MP3 files, some FLAC files):
// ten bytes of header and a size of four 7-bit digits.
function id3Length(b) {
  if (b.length < 10 || b[0] !== 0x49 || b[1] !== 0x44 || b[2] !== 0x33) return 0;
  return 10 + ((b[6] & 0x7f) << 21) + ((b[7] & 0x7f) << 14) + ((b[8] & 0x7f) << 7) + (b[9] & 0x7f);
}

const textAt = (b, at, text) => [...text].every((c, i) => b[at + i] === c.charCodeAt(0));
const u32le = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;

// FLAC: the STREAMINFO block comes first; its rate is 20 bits at byte 10.
function flacRate(b, at) {
  if (!textAt(b, at, 'fLaC') || b.length < at + 21) return 0;
  const info = at + 8;
  return (b[info + 10] << 12) | (b[info + 11] << 4) | (b[info + 12] >> 4);
}

// Ogg: the first page's first packet is the codec's identification header.
function oggFormat(b) {
  if (!textAt(b, 0, 'OggS') || b.length < 27) return null;
  const packet = 27 + b[26];
  if (b[packet] === 1 && textAt(b, packet + 1, 'vorbis') && b.length >= packet + 16)
    return { format: 'Ogg Vorbis', rate: u32le(b, packet + 12) };
  // An Opus stream always decodes at 48,000 Hz, whatever rate its header
  // says the input had.
  if (textAt(b, packet, 'OpusHead')) return { format: 'Ogg Opus', rate: 48000 };
  return null;
}

// MP3: the first frame header after any ID3v2 tag: 11 sync bits, then the
// version (2 bits), the layer and the protection bit, then the bit rate
// index (4 bits) and the rate index (2 bits).
function mpegRate(b, at) {
  if (b.length < at + 4 || b[at] !== 0xff || (b[at + 1] & 0xe0) !== 0xe0) return 0;
  const version = (b[at + 1] >> 3) & 3;
  const layer = (b[at + 1] >> 1) & 3;
  const index = (b[at + 2] >> 2) & 3;
  if (!MPEG_RATES[version] || layer === 0 || index === 3) return 0;
  return MPEG_RATES[version][index];
}

// { format, rate } for a file this knows, or null. `bytes` may be the whole
// file or its first few kilobytes past any ID3v2 tag.
export function declaredRate(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const ogg = oggFormat(b);
  if (ogg) return ogg.rate ? ogg : null;
  const start = id3Length(b);
  const flac = flacRate(b, start);
  if (flac) return { format: 'FLAC', rate: flac };
  const mpeg = mpegRate(b, start);
  if (mpeg) return { format: 'MP3', rate: mpeg };
  return null;
}
