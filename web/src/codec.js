// The JavaScript face of libzovik: each call copies its input into the
// WebAssembly heap, calls the C interface of zovik.h, copies the result out
// and frees every allocation on its way out, whether the call succeeded or
// threw. Failures throw a ZovikError carrying the library's own text.
//
// The structs of zovik.h are laid out here by hand, as wasm32 lays them out:
// size_t and pointers are 32 bits, zovik_info and zovik_wave_info are runs
// of 32-bit fields, and zovik_tuning begins with a double and an unsigned, all that
// zovik_encode_tuned and zovik_encoder_create_tuned read of it.
//
// The page's worker bundle carries this file with its `export` keywords
// removed (tools/web.sh), so every export stays at the start of a line.

const OK = 0;
const ENDS_EARLY = 1;

// The sample forms of zovik_convert, by the typed array that holds them.
const SAMPLE_FORMATS = [
  [Uint8Array, 1],
  [Int16Array, 2],
  [Int32Array, 3],
  [Float32Array, 4],
  [Float64Array, 5],
];

export class ZovikError extends Error {
  constructor(status, message) {
    super(message);
    this.name = 'ZovikError';
    this.status = status;
  }
}

export function bindZovik(wasm) {
  const message = (status) => wasm.UTF8ToString(wasm._zovik_strerror(status));
  const fail = (status) => {
    throw new ZovikError(status, message(status));
  };
  const u32 = (pointer) => wasm.HEAPU32[pointer >>> 2];

  // Runs `body` with fresh allocations of the given sizes, freeing them all
  // however it ends. Sizes of 0 still get a valid pointer.
  function withMemory(sizes, body) {
    const pointers = [];
    try {
      for (const size of sizes) {
        const pointer = wasm._malloc(Math.max(size, 1));
        if (!pointer) fail(-2);
        pointers.push(pointer);
      }
      return body(...pointers);
    } finally {
      for (const pointer of pointers) wasm._free(pointer);
    }
  }

  // Copies a result buffer the library allocated out of the heap and
  // releases it.
  function takeBuffer(pointerAt, sizeAt) {
    const pointer = u32(pointerAt);
    const size = u32(sizeAt);
    try {
      return wasm.HEAPU8.slice(pointer, pointer + size);
    } finally {
      wasm._zovik_free(pointer);
    }
  }

  const asBytes = (data) => (data instanceof Uint8Array ? data : new Uint8Array(data));

  // The pieces a push handle feeds at a time: about a hundredth of the
  // input, so that a long one reports its progress often, but never pieces
  // so small that the calls cost more than the coding.
  const pieceSize = (total) => Math.max(1 << 12, Math.ceil(total / 100));

  // Runs `body(write)` with `write` a zovik_write_fn that appends what the
  // library writes to a list of copies, and returns those bytes as one.
  function collectingWrites(body) {
    const pieces = [];
    let length = 0;
    const write = wasm.addFunction((user, bytes, count) => {
      pieces.push(wasm.HEAPU8.slice(bytes, bytes + count));
      length += count;
      return 0;
    }, 'iiii');
    try {
      body(write);
    } finally {
      wasm.removeFunction(write);
    }
    const all = new Uint8Array(length);
    let at = 0;
    for (const piece of pieces) {
      all.set(piece, at);
      at += piece.length;
    }
    return all;
  }

  // Feeds `bytes` (already at `input` in the heap) piece by piece through
  // `feed`, telling `onProgress` the fraction fed after each piece: strictly
  // increasing, 1 after the last.
  function feedInPieces(feed, input, total, onProgress) {
    const step = pieceSize(total);
    for (let done = 0; done < total;) {
      const count = Math.min(step, total - done);
      const status = feed(input + done, count);
      if (status !== OK) fail(status);
      done += count;
      onProgress(done / total);
    }
    if (total === 0) onProgress(1);
  }

  function check(zk7) {
    const bytes = asBytes(zk7);
    return withMemory([bytes.length, 8], (input, blocksAt) => {
      wasm.HEAPU8.set(bytes, input);
      const status = wasm._zovik_check(input, bytes.length, blocksAt);
      if (status !== OK && status !== ENDS_EARLY) fail(status);
      // uint64_t, little-endian; no stream in memory holds 2^53 blocks.
      const blocks = u32(blocksAt) + u32(blocksAt + 4) * 2 ** 32;
      return { status, complete: status === OK, blocks };
    });
  }

  // With `onProgress`, the push decoder takes the stream in pieces and the
  // fraction of its bytes taken is reported after each; without, one call.
  function decode(zk7, { onProgress } = {}) {
    const bytes = asBytes(zk7);
    if (onProgress) return decodeInPieces(bytes, onProgress);
    return withMemory([bytes.length, 4, 4, 12], (input, samplesAt, countAt, infoAt) => {
      wasm.HEAPU8.set(bytes, input);
      const status = wasm._zovik_decode(input, bytes.length, samplesAt, countAt, infoAt);
      if (status !== OK) fail(status);
      const samples = takeBuffer(samplesAt, countAt);
      const rate = u32(infoAt);
      const window = u32(infoAt + 8);
      const { complete, blocks } = check(bytes);
      return { samples, rate, window, complete, blocks };
    });
  }

  function decodeInPieces(bytes, onProgress) {
    return withMemory([bytes.length, 4, 12, 8, 8], (input, errorAt, infoAt, samplesAt, blocksAt) => {
      wasm.HEAPU8.set(bytes, input);
      let status = OK;
      const samples = collectingWrites((write) => {
        const decoder = wasm._zovik_decoder_create(write, 0, errorAt);
        if (!decoder) fail(wasm.HEAP32[errorAt >>> 2]);
        try {
          feedInPieces((at, count) => wasm._zovik_decoder_feed(decoder, at, count), input, bytes.length, onProgress);
          const finished = wasm._zovik_decoder_finish(decoder);
          if (finished !== OK) fail(finished);
          wasm._zovik_decoder_info(decoder, infoAt);
          status = wasm._zovik_decoder_result(decoder, samplesAt, blocksAt);
        } finally {
          wasm._zovik_decoder_destroy(decoder);
        }
      });
      if (status !== OK && status !== ENDS_EARLY) fail(status);
      const blocks = u32(blocksAt) + u32(blocksAt + 4) * 2 ** 32;
      return { samples, rate: u32(infoAt), window: u32(infoAt + 8), complete: status === OK, blocks };
    });
  }

  // Historical by default; `tuned` is the tuned encoder aiming at the
  // historical size (or at `lambda` when given), choosing the window size
  // unless one is given, as zovik encode --best does. With `onProgress`, the
  // push encoder takes the samples in pieces and the fraction taken is
  // reported after each; the stream is the same.
  function encode(samples, { rate, tuned = false, window = tuned ? 0 : 256, lambda, onProgress } = {}) {
    const input = asBytes(samples);
    if (onProgress) return encodeInPieces(input, { rate, tuned, window, lambda }, onProgress);
    return withMemory([input.length, 4, 4, 16], (samplesIn, zk7At, sizeAt, tuningAt) => {
      wasm.HEAPU8.set(input, samplesIn);
      let status;
      if (tuned) {
        wasm.HEAPF64[tuningAt >>> 3] = lambda ?? -1;
        wasm.HEAPU32[(tuningAt + 8) >>> 2] = window;
        status = wasm._zovik_encode_tuned(samplesIn, input.length, rate, tuningAt, zk7At, sizeAt);
      } else {
        status = wasm._zovik_encode(samplesIn, input.length, rate, window, zk7At, sizeAt);
      }
      if (status !== OK) fail(status);
      return takeBuffer(zk7At, sizeAt);
    });
  }

  function encodeInPieces(input, { rate, tuned, window, lambda }, onProgress) {
    return withMemory([input.length, 4, 16], (samplesIn, errorAt, tuningAt) => {
      wasm.HEAPU8.set(input, samplesIn);
      const stream = collectingWrites((write) => {
        let encoder;
        if (tuned) {
          wasm.HEAPF64[tuningAt >>> 3] = lambda ?? -1;
          wasm.HEAPU32[(tuningAt + 8) >>> 2] = window;
          encoder = wasm._zovik_encoder_create_tuned(rate, tuningAt, input.length, write, 0, errorAt);
        } else {
          encoder = wasm._zovik_encoder_create(rate, window, input.length, write, 0, errorAt);
        }
        if (!encoder) fail(wasm.HEAP32[errorAt >>> 2]);
        try {
          feedInPieces((at, count) => wasm._zovik_encoder_feed(encoder, at, count), samplesIn, input.length, onProgress);
          // The header declares the count fed from the start: the final
          // one, which finish gives, is the same.
          const status = wasm._zovik_encoder_finish(encoder, 0);
          if (status !== OK) fail(status);
        } finally {
          wasm._zovik_encoder_destroy(encoder);
        }
      });
      return stream;
    });
  }

  // Interleaved frames of any channel count, in any typed array of
  // SAMPLE_FORMATS, to the codec's 8-bit mono by the library's rule.
  function convert(frames, channels) {
    const entry = SAMPLE_FORMATS.find(([type]) => frames instanceof type);
    if (!entry) throw new TypeError('convert takes a Uint8Array, Int16Array, Int32Array, Float32Array or Float64Array');
    if (!Number.isInteger(channels) || channels < 1) fail(-1);
    if (frames.length % channels !== 0) throw new RangeError(`${frames.length} samples are no whole number of ${channels}-channel frames`);
    const frameCount = frames.length / channels;
    const bytes = new Uint8Array(frames.buffer, frames.byteOffset, frames.byteLength);
    return withMemory([bytes.length, frameCount], (framesIn, samplesOut) => {
      wasm.HEAPU8.set(bytes, framesIn);
      const status = wasm._zovik_convert(framesIn, frameCount, channels, entry[1], samplesOut);
      if (status !== OK) fail(status);
      return wasm.HEAPU8.slice(samplesOut, samplesOut + frameCount);
    });
  }

  // A WAVE file's codec samples as the zovik command reads them.
  function readWave(wave) {
    const bytes = asBytes(wave);
    return withMemory([bytes.length, 4, 4, 16], (input, samplesAt, countAt, infoAt) => {
      wasm.HEAPU8.set(bytes, input);
      const status = wasm._zovik_wave_read_all(input, bytes.length, samplesAt, countAt, infoAt);
      if (status !== OK) fail(status);
      const samples = takeBuffer(samplesAt, countAt);
      return { samples, rate: u32(infoAt), channels: u32(infoAt + 4), bits: u32(infoAt + 8) };
    });
  }

  // The 8-bit mono WAVE file that zovik402 d writes for these samples.
  function waveFile(samples, rate) {
    const body = asBytes(samples);
    return withMemory([44], (headerAt) => {
      const status = wasm._zovik_wave_header(rate, body.length, headerAt);
      if (status !== OK) fail(status);
      const file = new Uint8Array(44 + body.length);
      file.set(wasm.HEAPU8.subarray(headerAt, headerAt + 44));
      file.set(body, 44);
      return file;
    });
  }

  const version = () => wasm.UTF8ToString(wasm._zovik_version());
  // Bytes the WebAssembly memory holds: it grows when more is needed and
  // never shrinks, so a leak shows as growth over repeated calls.
  const heapSize = () => wasm.HEAPU8.length;

  return { check, decode, encode, convert, readWave, waveFile, version, heapSize, OK, ENDS_EARLY };
}
