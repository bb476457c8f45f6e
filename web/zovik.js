// libzovik in WebAssembly, for Node and browsers:
//   const zovik = await loadZovik();
//   const { samples, rate } = zovik.decode(bytes);
import createZovikWasm from './dist/zovik_wasm.mjs';
import { bindZovik, ZovikError } from './src/codec.js';

export { ZovikError };

export async function loadZovik() {
  return bindZovik(await createZovikWasm());
}
