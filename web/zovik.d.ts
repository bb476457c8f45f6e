// TypeScript declarations for the ZOVIK module (zovik.js).

/** A failure of the library: its status code and zovik_strerror's text. */
export class ZovikError extends Error {
  readonly name: 'ZovikError';
  /** The library's negative ZOVIK_ERR_ status. */
  readonly status: number;
}

export interface Decoded {
  /** 8-bit unsigned mono samples, 128 being silence, as many as the header declares. */
  samples: Uint8Array;
  /** Hz, as the header stores it (0..65535). */
  rate: number;
  /** The window size, 1..256. */
  window: number;
  /** False when the stream ends before its last declared block. */
  complete: boolean;
  /** The whole blocks the stream holds. */
  blocks: number;
}

export interface Checked {
  /** ZOVIK_OK (0) or ZOVIK_ENDS_EARLY (1). */
  status: 0 | 1;
  complete: boolean;
  blocks: number;
}

export interface EncodeOptions {
  /** Hz, 1..65535. */
  rate: number;
  /** 1..256; the default is 256, and with `tuned` 0, which lets the tuned encoder choose. */
  window?: number;
  /** The tuned encoder (zovik encode --best) instead of the historical one. */
  tuned?: boolean;
  /** With `tuned`: squared error worth one bit; absent aims at the historical size. */
  lambda?: number;
  /** Called with the fraction of the samples taken so far, strictly increasing, 1 at the end; the stream is the same. */
  onProgress?: (fraction: number) => void;
}

export interface DecodeOptions {
  /** Called with the fraction of the stream's bytes taken so far, strictly increasing, 1 at the end. */
  onProgress?: (fraction: number) => void;
}

export interface WaveSamples {
  samples: Uint8Array;
  rate: number;
  channels: number;
  bits: number;
}

export type Frames = Uint8Array | Int16Array | Int32Array | Float32Array | Float64Array;

export interface Zovik {
  readonly OK: 0;
  readonly ENDS_EARLY: 1;
  decode(zk7: Uint8Array | ArrayBuffer, options?: DecodeOptions): Decoded;
  check(zk7: Uint8Array | ArrayBuffer): Checked;
  encode(samples: Uint8Array | ArrayBuffer, options: EncodeOptions): Uint8Array;
  /** Interleaved frames of `channels` samples each to one codec sample per frame. */
  convert(frames: Frames, channels: number): Uint8Array;
  /** A WAVE file's codec samples, read as the zovik command reads them. */
  readWave(wave: Uint8Array | ArrayBuffer): WaveSamples;
  /** An 8-bit mono WAVE file of these samples, as zovik402 d writes it. */
  waveFile(samples: Uint8Array, rate: number): Uint8Array;
  version(): string;
  /** Bytes of WebAssembly memory; it never shrinks. */
  heapSize(): number;
}

export function loadZovik(): Promise<Zovik>;
