// Times the module (codec_times.js) on one WAVE file under Node and in
// headless chromium, each with the simd128 build and the one without, and
// prints one JSON line per run: { where, build, encode, best, decode, sizes }.
// Usage: node bench.js <served URL> <WAVE file> <runs>
//   The URL serves a folder holding web/ (this project's) and the WAVE file
//   under its own name (tools/bench_web.sh sets that up).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { bindZovik } from '../src/codec.js';
import { codecTimes } from './codec_times.js';

const [served, wavePath, runsText] = process.argv.slice(2);
const runs = Number(runsText);
const builds = { simd128: 'dist/zovik_wasm.mjs', plain: 'dist/plain/zovik_wasm.mjs' };

const wave = readFileSync(wavePath);
for (const [build, file] of Object.entries(builds)) {
  const { default: create } = await import(`../${file}`);
  const times = codecTimes(bindZovik(await create()), wave, runs);
  console.log(JSON.stringify({ where: 'node', build, ...times }));
}

const profile = mkdtempSync(join(tmpdir(), 'zovik-bench-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: realpathSync(execFileSync('sh', ['-c', 'command -v chromium']).toString().trim()),
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  page.setDefaultTimeout(0);
  await page.goto(`${served}/`);
  for (const [build, file] of Object.entries(builds)) {
    const times = await page.evaluate(async ({ served, file, name, runs }) => {
      const { default: create } = await import(`${served}/web/${file}`);
      const { bindZovik } = await import(`${served}/web/src/codec.js`);
      const { codecTimes } = await import(`${served}/web/browser/codec_times.js`);
      const wave = new Uint8Array(await (await fetch(`${served}/${name}`)).arrayBuffer());
      return codecTimes(bindZovik(await create()), wave, runs);
    }, { served, file, name: basename(wavePath), runs });
    console.log(JSON.stringify({ where: 'chromium', build, ...times }));
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
