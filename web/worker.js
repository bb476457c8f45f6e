// The page's codec work, off its main thread so that long files never
// freeze it. tools/web.sh bundles this file after the WebAssembly glue
// (createZovikWasm) and the module's codec.js (bindZovik), and the page
// starts the bundle from a blob: URL, the one way a worker starts from a
// page opened as a file.
//
// Each request { id, job, name, bytes, options } is answered by progress
// messages { id, stage, fraction }, the fractions strictly increasing as
// the library takes the file's bytes, and then { id, result } or
// { id, error }.
const ready = createZovikWasm().then(bindZovik);

// The bytes begin with RIFF (WAVE, to be encoded) or are taken for a .zk7
// stream; anything else the decoder refuses with its own reason.
const isWave = (bytes) => bytes.length >= 4 && String.fromCharCode(...bytes.subarray(0, 4)) === 'RIFF';

// A stage's byte-level progress as a part of the file's whole: from `from`
// to `to`, the stage's fractions being strictly increasing.
const within = (report, stage, from, to) => (fraction) => report(stage, from + (to - from) * fraction);

function inspect(zovik, bytes, report) {
  report('decoding', 0.05);
  const { samples, rate, window, complete, blocks } = zovik.decode(bytes, { onProgress: within(report, 'decoding', 0.05, 0.8) });
  report('writing the WAVE file', 0.85);
  const wave = zovik.waveFile(samples, rate);
  const seconds = rate ? samples.length / rate : 0;
  return {
    kind: 'zk7',
    rate,
    window,
    samples: samples.length,
    seconds,
    bitRate: seconds ? ((bytes.length - 18) * 8) / seconds : 0,
    complete,
    blocks,
    declaredBlocks: Math.ceil(samples.length / window),
    endsAtSeconds: rate ? Math.min(blocks * window, samples.length) / rate : 0,
    wave,
    playback: samples,
  };
}

// Signal to noise of the decoded result against the samples coded, in dB.
function snr(original, decoded) {
  let signal = 0;
  let noise = 0;
  for (let i = 0; i < original.length; i++) {
    signal += (original[i] - 128) ** 2;
    noise += (original[i] - decoded[i]) ** 2;
  }
  return noise ? 10 * Math.log10(signal / noise) : Infinity;
}

function encodeWave(zovik, bytes, options, report) {
  report('reading the WAVE file', 0.05);
  const { samples, rate, channels, bits } = zovik.readWave(bytes);
  return encode(zovik, samples, { rate, channels, bits, from: 'WAVE' }, options, report);
}

// Audio the browser decoded (MP3, Ogg, FLAC, ...): its interleaved float
// frames, reduced by the library's rule.
function encodeDecoded(zovik, { frames, channels, rate, format, rateSource }, options, report) {
  report('converting to 8-bit mono', 0.05);
  const samples = zovik.convert(new Float32Array(frames), channels);
  return { ...encode(zovik, samples, { rate, channels, bits: 32, from: format }, options, report), rateSource };
}

function encode(zovik, samples, { rate, channels, bits, from }, options, report) {
  const stage = options.tuned ? 'encoding (tuned)' : 'encoding';
  report(stage, 0.1);
  const onProgress = within(report, stage, 0.1, 0.7);
  const zk7 = zovik.encode(samples, { rate, window: options.window, tuned: options.tuned, onProgress });
  report('measuring the result', 0.75);
  const decoded = zovik.decode(zk7, { onProgress: within(report, 'measuring the result', 0.75, 0.95) });
  return {
    kind: 'wave',
    from,
    rate,
    channels,
    bits,
    samples: samples.length,
    seconds: rate ? samples.length / rate : 0,
    window: decoded.window,
    tuned: options.tuned,
    zk7,
    snr: snr(samples, decoded.samples),
    playback: decoded.samples,
  };
}

self.onmessage = async ({ data: { id, name, bytes, decoded, options } }) => {
  const report = (stage, fraction) => self.postMessage({ id, stage, fraction });
  try {
    const zovik = await ready;
    let result;
    if (decoded) result = encodeDecoded(zovik, decoded, options, report);
    else {
      const input = new Uint8Array(bytes);
      result = isWave(input) ? encodeWave(zovik, input, options, report) : inspect(zovik, input, report);
    }
    const transfer = [result.playback.buffer, (result.wave ?? result.zk7).buffer];
    self.postMessage({ id, result }, transfer);
  } catch (error) {
    self.postMessage({ id, error: error.message, status: error.status ?? null, name });
  }
};
