// The module against the native programs: its bytes must be theirs. The
// native build is ZOVIK_NATIVE (default build/ at the top of the project),
// as tools/test.sh leaves it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadZovik, ZovikError } from '../zovik.js';

const top = resolve(fileURLToPath(import.meta.url), '../../..');
const native = resolve(top, process.env.ZOVIK_NATIVE ?? 'build');
const work = mkdtempSync(join(tmpdir(), 'zovik-web-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));
const run = (program, ...args) => execFileSync(join(native, program), args, { stdio: 'pipe' });
const zovik = await loadZovik();

// make_sample's speech-like sample, and sox's 16-bit stereo sweep, which
// the reader must reduce to mono by the library's rule.
const sample = join(work, 'sample.wav');
run('tools/make_sample', sample);
const sweep = join(work, 'sweep.wav');
execFileSync('sox', ['-R', '-n', '-r', '22050', '-b', '16', '-c', '2', sweep, 'synth', '1.3', 'sine', '20-9000', 'sine', '300']);

function historicalStream(wave, window) {
  const stream = join(work, `${window}.zk7`);
  run('zovik402', 'e', `-ws${window}`, wave, stream);
  return readFileSync(stream);
}

function zovik402Decoding(streamBytes) {
  const stream = join(work, 'in.zk7');
  execFileSync('sh', ['-c', 'cat > "$0"', stream], { input: streamBytes });
  run('zovik402', 'd', stream, join(work, 'out.wav'));
  return readFileSync(join(work, 'out.wav'));
}

test('decoding gives zovik402 d\'s WAVE file, whole and cut', async (t) => {
  const { rate } = zovik.readWave(readFileSync(sample));
  for (const window of [1, 37, 256]) {
    const stream = historicalStream(sample, window);
    const cut = stream.subarray(0, Math.floor((stream.length + 18) / 2));
    for (const [name, bytes] of [['whole', stream], ['cut', cut]]) {
      await t.test(`N=${window}, ${name}`, () => {
        const decoded = zovik.decode(bytes);
        assert.equal(decoded.window, window);
        assert.equal(decoded.rate, rate);
        assert.equal(decoded.complete, name === 'whole');
        assert.deepEqual(zovik.waveFile(decoded.samples, decoded.rate), new Uint8Array(zovik402Decoding(bytes)));
      });
    }
  }
});

test('check counts the whole blocks a cut stream still holds', () => {
  const stream = historicalStream(sample, 37);
  const samples = zovik.decode(stream).samples.length;
  const whole = zovik.check(stream);
  assert.deepEqual(whole, { status: zovik.OK, complete: true, blocks: Math.ceil(samples / 37) });
  // The header alone holds no block; every declared block is missing.
  assert.deepEqual(zovik.check(stream.subarray(0, 18)), { status: zovik.ENDS_EARLY, complete: false, blocks: 0 });
});

test('encoding a WAVE file\'s samples gives zovik402 e\'s stream', async (t) => {
  for (const wave of [sample, sweep]) {
    const { samples, rate } = zovik.readWave(readFileSync(wave));
    for (const window of [1, 37, 256]) {
      await t.test(`${wave.endsWith('sweep.wav') ? 'stereo sweep' : 'sample'}, N=${window}`, () => {
        assert.deepEqual(zovik.encode(samples, { rate, window }), new Uint8Array(historicalStream(wave, window)));
      });
    }
  }
});

test('the tuned encoder gives zovik encode --best\'s stream', async (t) => {
  const { samples, rate } = zovik.readWave(readFileSync(sample));
  for (const [window, flags] of [[0, []], [37, ['-w', '37']]]) {
    await t.test(window ? `window ${window}` : 'window chosen', () => {
      const stream = join(work, 'best.zk7');
      run('cmd/zovik', 'encode', '-q', '-f', '--best', ...flags, '-o', stream, sample);
      const options = window ? { rate, window, tuned: true } : { rate, tuned: true };
      assert.deepEqual(zovik.encode(samples, options), new Uint8Array(readFileSync(stream)));
    });
  }
});

test('convert reduces any channel count by the library\'s rule', () => {
  // Averages truncate toward zero, then w / 256 + 128 truncates toward zero:
  // 0 -> 128, 32767 -> 255, -32768 -> 0, -255 -> 128 (not 127), -256 -> 127.
  assert.deepEqual(
    zovik.convert(new Int16Array([1000, -1000, 32767, 32767, -32768, -32768, -255, -255, -256, -256]), 2),
    new Uint8Array([128, 255, 0, 128, 127]),
  );
  // Floats are levels times 32768 rounded down: 0.5 -> 16384 -> 192; three
  // channels 0.5, 0.5, -1 average to 0; 2.0 clips to 32767.
  assert.deepEqual(zovik.convert(new Float32Array([0.5, 0.5, 0.5, 0.5, 0.5, -1, 2, 2, 2]), 3), new Uint8Array([192, 128, 255]));
  // A WAVE file's own frames converted here are what its reader gives.
  const wave = readFileSync(sweep);
  const data = wave.indexOf('data') + 8;
  const frames = new Int16Array(wave.buffer.slice(wave.byteOffset + data, wave.byteOffset + wave.length));
  assert.deepEqual(zovik.convert(frames, 2), zovik.readWave(wave).samples);
});

test('failures throw the library\'s status and text', () => {
  const cases = [
    ['a short stream', () => zovik.decode(new Uint8Array(17)), -3],
    ['no signature', () => zovik.decode(new TextEncoder().encode('this is not a zk7 stream at all')), -4],
    ['no signature, check', () => zovik.check(new Uint8Array(40)), -4],
    ['window 0', () => zovik.encode(new Uint8Array(10), { rate: 8000, window: 0 }), -1],
    ['rate 0', () => zovik.encode(new Uint8Array(10), { rate: 0 }), -1],
    ['tuned window 300', () => zovik.encode(new Uint8Array(10), { rate: 8000, window: 300, tuned: true }), -1],
    ['not a WAVE', () => zovik.readWave(new Uint8Array(100)), -6],
    ['0 channels', () => zovik.convert(new Int16Array(4), 0), -1],
  ];
  const texts = new Set();
  for (const [name, call, status] of cases) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof ZovikError, name);
      assert.equal(error.status, status, name);
      assert.ok(error.message.length > 0 && error.message !== 'success', name);
      texts.add(error.message);
      return true;
    });
  }
  assert.equal(texts.size, new Set(cases.map((entry) => entry[2])).size, 'one text per status');
});

test('1,000 decodes leave the heap as they found it', () => {
  const stream = historicalStream(sample, 256);
  const cut = stream.subarray(0, stream.length - 100);
  // Warm up: the heap grows once to hold a decoding and then stays.
  zovik.decode(stream);
  const before = zovik.heapSize();
  for (let i = 0; i < 1000; i++) {
    zovik.decode(i % 2 ? stream : cut);
    assert.throws(() => zovik.decode(stream.subarray(0, 10)), ZovikError);
  }
  assert.equal(zovik.heapSize(), before);
});

test('the web hosts\' build, its WebAssembly beside it, decodes as the single file does', async () => {
  const { default: createHostWasm } = await import('../dist/host/zovik_wasm.mjs');
  const { bindZovik } = await import('../src/codec.js');
  const dist = resolve(fileURLToPath(import.meta.url), '../../dist/host');
  // A host serves the .wasm; here it is handed over as the bytes it serves.
  const hosted = bindZovik(await createHostWasm({ wasmBinary: readFileSync(join(dist, 'zovik_wasm.wasm')) }));
  const stream = historicalStream(sample, 37);
  assert.deepEqual(hosted.decode(stream), zovik.decode(stream));
});

test('the build without simd128 codes every stream as the one with it', async (t) => {
  const { default: createPlainWasm } = await import('../dist/plain/zovik_wasm.mjs');
  const { bindZovik } = await import('../src/codec.js');
  const plain = bindZovik(await createPlainWasm());
  // The sweep's loud 16-bit frames push the transforms' sums further than
  // speech does; window 37 takes the direct transforms, 256 the fast ones.
  for (const wave of [sample, sweep]) {
    const { samples, rate } = zovik.readWave(readFileSync(wave));
    for (const options of [{ rate, tuned: true }, { rate, tuned: true, window: 37 }, { rate, window: 256 }, { rate, window: 37 }]) {
      await t.test(`${wave.endsWith('sweep.wav') ? 'stereo sweep' : 'sample'}, ${JSON.stringify(options)}`, () => {
        const stream = zovik.encode(samples, options);
        assert.deepEqual(plain.encode(samples, options), stream);
        assert.deepEqual(plain.decode(stream), zovik.decode(stream));
      });
    }
  }
});

test('coding in pieces gives the one call\'s bytes and reports strictly increasing progress up to 1', async (t) => {
  // Long enough for several pieces and for the tuned encoder's choice of
  // the window, which holds back its output over the first 131,072 samples.
  const { samples: short, rate } = zovik.readWave(readFileSync(sample));
  const samples = new Uint8Array(300_000);
  for (let at = 0; at < samples.length; at += short.length) samples.set(short.subarray(0, samples.length - at), at);
  const expectProgress = (fractions, what) => {
    assert.ok(fractions.length >= 2, `${what}: ${fractions.length} reports`);
    for (let i = 1; i < fractions.length; i++) assert.ok(fractions[i] > fractions[i - 1], `${what}: ${fractions}`);
    assert.ok(fractions[0] > 0, what);
    assert.equal(fractions.at(-1), 1, what);
  };
  for (const options of [{ rate }, { rate, window: 37 }, { rate, tuned: true }, { rate, tuned: true, window: 100, lambda: 6 }]) {
    await t.test(JSON.stringify(options), () => {
      const fractions = [];
      const stream = zovik.encode(samples, { ...options, onProgress: (f) => fractions.push(f) });
      assert.deepEqual(stream, zovik.encode(samples, options));
      expectProgress(fractions, 'encoding');
      // A whole stream and one cut inside a block.
      for (const bytes of [stream, stream.subarray(0, stream.length - 1000)]) {
        const decodedFractions = [];
        assert.deepEqual(zovik.decode(bytes, { onProgress: (f) => decodedFractions.push(f) }), zovik.decode(bytes));
        expectProgress(decodedFractions, 'decoding');
      }
    });
  }
  const fractions = [];
  assert.deepEqual(zovik.encode(new Uint8Array(0), { rate, onProgress: (f) => fractions.push(f) }), zovik.encode(new Uint8Array(0), { rate }));
  assert.deepEqual(fractions, [1]);
});

test('coding in pieces fails as the one call does and leaves the heap as it found it', () => {
  const stream = historicalStream(sample, 256);
  const onProgress = () => {};
  zovik.decode(stream, { onProgress });
  const before = zovik.heapSize();
  for (let i = 0; i < 200; i++) {
    zovik.decode(stream, { onProgress });
    zovik.encode(new Uint8Array(5000), { rate: 8000, onProgress });
    for (const [call, status] of [
      [() => zovik.decode(stream.subarray(0, 10), { onProgress }), -3],
      [() => zovik.decode(new TextEncoder().encode('this is not a zk7 stream at all'), { onProgress }), -4],
      [() => zovik.encode(new Uint8Array(10), { rate: 0, onProgress }), -1],
      [() => zovik.encode(new Uint8Array(10), { rate: 8000, window: 300, tuned: true, onProgress }), -1],
    ])
      assert.throws(call, (error) => error instanceof ZovikError && error.status === status);
  }
  assert.equal(zovik.heapSize(), before);
});
