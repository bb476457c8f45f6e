// Drives the page in headless chromium the way a person would: drops files
// on it, waits for each row to finish, saves its download and compares the
// bytes with the native programs'. Every wait is for a condition on the
// page, with generous timeouts.
// Usage: node page_check.js <page URL> <screenshot folder> <work folder>
//   The work folder holds the inputs and the native programs' outputs,
//   which the check prepares (.ci/checks/80-web.sh).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, realpathSync } from 'node:fs';
import { unzipSync } from 'fflate';
import { basename, join } from 'node:path';

const [url, shots, work] = process.argv.slice(2);
const label = new URL(url).protocol === 'file:' ? 'file' : 'http';
const timeout = 60_000;
mkdirSync(shots, { recursive: true });

const executablePath = realpathSync(execFileSync('sh', ['-c', 'command -v chromium']).toString().trim());
const profile = join(work, `profile-${label}`);
const browser = await chromium.launchPersistentContext(profile, {
  executablePath,
  headless: true,
  acceptDownloads: true,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
});
const failures = [];
let rowsDropped = 0;

try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  page.setDefaultTimeout(timeout);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // Listening from the start has chromium hand every file chooser to this
  // script: a listener added just before the key press may come too late,
  // and the chooser then opens unseen.
  const choosers = [];
  let chooserArrived = () => {};
  page.on('filechooser', (chooser) => {
    choosers.push(chooser);
    chooserArrived();
  });
  const nextChooser = () => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no file chooser opened within 60 s')), timeout);
    const take = () => {
      if (!choosers.length) return;
      clearTimeout(timer);
      chooserArrived = () => {};
      resolve(choosers.shift());
    };
    chooserArrived = take;
    take();
  });
  await page.goto(url);
  await page.waitForFunction(() => typeof self.zovikWorkerSource === 'string');
  // Every value each row's progress bar takes, in order: a record's old
  // value is the one before its change, and the bar's value now the last.
  await page.evaluate(() => {
    self.progressSeen = new Map();
    new MutationObserver((records) => {
      for (const record of records) {
        if (!self.progressSeen.has(record.target)) self.progressSeen.set(record.target, []);
        self.progressSeen.get(record.target).push(Number(record.oldValue));
      }
    }).observe(document.querySelector('#files'), { subtree: true, attributes: true, attributeFilter: ['value'], attributeOldValue: true });
  });
  await page.screenshot({ path: join(shots, `${label}-0-empty.png`), fullPage: true });

  // Drops one file on the drop zone as a DataTransfer, as a drag from the
  // desktop delivers it, and waits for its row to finish.
  async function dropFile(path, settings = { encoder: 'historical', window: 256 }) {
    await page.selectOption('#encoder', settings.encoder);
    await page.fill('#window', String(settings.window));
    const bytes = [...readFileSync(path)];
    await page.evaluate(({ name, bytes }) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('#drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, { name: basename(path), bytes });
    rowsDropped += 1;
    const row = page.locator(`#files > li:nth-child(${rowsDropped})`);
    await row.and(page.locator('[data-state="done"], [data-state="failed"]')).waitFor();
    return row;
  }

  // Every single download, in the order of the rows, for the zip.
  const singles = [];
  async function download(row) {
    const [saved] = await Promise.all([page.waitForEvent('download'), row.locator('.download').click()]);
    const bytes = readFileSync(await saved.path());
    singles.push({ name: saved.suggestedFilename(), bytes });
    return bytes;
  }

  // The values a row's progress bar took, strictly increasing from 0 to 1.
  async function expectProgress(row, what, fewest) {
    const values = await row.locator('progress').evaluate((bar) => [...(self.progressSeen.get(bar) ?? []), bar.value]);
    const increasing = values.every((value, i) => i === 0 || value > values[i - 1]);
    if (!increasing || values[0] !== 0 || values.at(-1) !== 1 || values.length < fewest)
      failures.push(`${what}: progress ${values.map((v) => v.toFixed(3)).join(', ')}: not ${fewest} or more values rising from 0 to 1`);
    else console.log(`${label}: ${what}: progress rose through ${values.length} values to 1`);
  }

  function expectSame(what, actual, expectedPath) {
    const expected = readFileSync(expectedPath);
    if (Buffer.compare(actual, expected) === 0) console.log(`${label}: ${what}: ${actual.length} bytes, equal to ${basename(expectedPath)}`);
    else failures.push(`${what}: ${actual.length} bytes differ from ${basename(expectedPath)} (${expected.length} bytes)`);
  }

  async function expectState(row, state, what) {
    const actual = await row.getAttribute('data-state');
    if (actual !== state) failures.push(`${what}: row ${actual}, not ${state}: ${await row.innerText()}`);
  }

  // A .zk7 stream: its facts, its WAVE download, playback and a seek.
  let row = await dropFile(join(work, 'sample-256.zk7'));
  await expectState(row, 'done', 'sample-256.zk7');
  expectSame('sample-256.zk7 saved as WAVE', await download(row), join(work, 'sample-256.zk7.wav'));
  const streamFacts = await row.locator('[data-fact="Stream"]').innerText();
  if (streamFacts !== 'complete') failures.push(`sample-256.zk7 shows "${streamFacts}", not complete`);
  await page.screenshot({ path: join(shots, `${label}-1-zk7.png`), fullPage: true });

  await row.locator('.play').click();
  // Running with its clock advancing past where it started.
  const started = await page.waitForFunction(() => audio && audio.state === 'running' && playing && audio.currentTime > playing.startedAt + 0.2 && audio.currentTime);
  console.log(`${label}: playback runs (AudioContext at ${(await started.jsonValue()).toFixed(2)} s)`);
  // A range input takes no typing: set it as a drag of its thumb leaves it.
  await row.locator('.seek').evaluate((seek) => {
    seek.value = '2';
    seek.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.waitForFunction(() => playing && playing.from === 2 && Number(document.querySelector('#files > li .seek').value) >= 2);
  console.log(`${label}: the seek to 2 s lands at 2 s`);
  await row.locator('.play').click();
  await page.waitForFunction(() => playing === null);
  await page.screenshot({ path: join(shots, `${label}-2-played.png`), fullPage: true });

  // The keyboard alone: Tab to the drop zone, Enter opens the chooser.
  await page.locator('#window').focus();
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== 'drop') failures.push(`Tab from the window size reaches "${focused}", not the drop zone`);
  await page.keyboard.press('Enter');
  const chooser = await nextChooser();
  await chooser.setFiles(join(work, 'sample-37.zk7'));
  rowsDropped += 1;
  row = page.locator(`#files > li:nth-child(${rowsDropped})`);
  await row.and(page.locator('[data-state="done"], [data-state="failed"]')).waitFor();
  await expectState(row, 'done', 'sample-37.zk7 chosen by keyboard');
  const saved = row.locator('.download');
  await saved.focus();
  const [keyed] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  singles.push({ name: keyed.suggestedFilename(), bytes: readFileSync(await keyed.path()) });
  expectSame('sample-37.zk7, chosen and saved by keyboard', singles.at(-1).bytes, join(work, 'sample-37.zk7.wav'));

  // A cut stream shows where it ends.
  row = await dropFile(join(work, 'cut.zk7'));
  await expectState(row, 'done', 'cut.zk7');
  expectSame('cut.zk7 saved as WAVE', await download(row), join(work, 'cut.zk7.wav'));
  const cutFacts = await row.locator('[data-fact="Stream"]').innerText();
  if (!cutFacts.startsWith('ends early')) failures.push(`cut.zk7 shows "${cutFacts}", not where it ends`);
  else console.log(`${label}: cut.zk7: ${cutFacts}`);
  await page.screenshot({ path: join(shots, `${label}-3-cut.png`), fullPage: true });

  // WAVE files, encoded with each setting as the native programs encode them.
  for (const [encoder, window, expected] of [
    ['historical', 256, 'sample-256.zk7'], ['historical', 37, 'sample-37.zk7'], ['historical', 1, 'sample-1.zk7'],
    ['tuned', 0, 'sample-best.zk7'],
  ]) {
    row = await dropFile(join(work, 'sample.wav'), { encoder, window });
    await expectState(row, 'done', `sample.wav, ${encoder} ${window}`);
    expectSame(`sample.wav encoded (${encoder}, window ${window})`, await download(row), join(work, expected));
  }
  // FLAC files come through the browser's decoder at the rate they
  // declare, unresampled, their 16-bit samples exact in floats: the same
  // stream as their WAVE files'.
  for (const rate of [44100, 48000, 8000]) {
    const name = `tone-${rate}.flac`;
    row = await dropFile(join(work, name));
    await expectState(row, 'done', name);
    expectSame(`${name} encoded (historical, window 256)`, await download(row), join(work, `tone-${rate}-256.zk7`));
    const input = await row.locator('[data-fact="Input"]').innerText();
    if (!input.includes(`at ${rate} Hz (the file's own rate)`)) failures.push(`${name} shows "${input}", not its own rate`);
    else console.log(`${label}: ${name}: ${input}`);
  }
  await page.screenshot({ path: join(shots, `${label}-4-encoded.png`), fullPage: true });

  // A long file's progress rises while it converts, both ways.
  row = await dropFile(join(work, 'long.wav'));
  await expectState(row, 'done', 'long.wav');
  expectSame('long.wav encoded (historical, window 256)', await download(row), join(work, 'long-256.zk7'));
  await expectProgress(row, 'long.wav encoded', 50);
  row = await dropFile(join(work, 'long-256.zk7'));
  await expectState(row, 'done', 'long-256.zk7');
  expectSame('long-256.zk7 saved as WAVE', await download(row), join(work, 'long-256.zk7.wav'));
  await expectProgress(row, 'long-256.zk7 decoded', 50);

  // All of them at once: the zip holds each download under its name (a
  // repeated one numbered), in the order of the list.
  const [zipped] = await Promise.all([page.waitForEvent('download'), page.locator('#save-all').click()]);
  const entries = Object.entries(unzipSync(new Uint8Array(readFileSync(await zipped.path()))));
  const seen = new Map();
  const expectedNames = singles.map(({ name }) => {
    const copies = (seen.get(name) ?? 0) + 1;
    seen.set(name, copies);
    return copies === 1 ? name : name.replace(/(\.[^.]*)$/, ` (${copies})$1`);
  });
  const sameEntries = entries.length === singles.length &&
    entries.every(([name, bytes], i) => name === expectedNames[i] && Buffer.compare(Buffer.from(bytes), singles[i].bytes) === 0);
  if (!sameEntries) failures.push(`the zip holds ${entries.map(([name, bytes]) => `${name} (${bytes.length})`).join(', ')}, not ${expectedNames.join(', ')}`);
  else console.log(`${label}: the zip holds the ${entries.length} single downloads, byte for byte`);

  // Files that are no audio, or damaged, say so.
  for (const [name, words] of [['notes.txt', 'not audio'], ['damaged.zk7', 'damaged']]) {
    row = await dropFile(join(work, name));
    await expectState(row, 'failed', name);
    const message = await row.locator('.message').innerText();
    if (!message.includes(words)) failures.push(`${name} shows "${message}", which does not say "${words}"`);
    else console.log(`${label}: ${name}: ${message}`);
  }
  await page.screenshot({ path: join(shots, `${label}-5-refused.png`), fullPage: true });
  // At a phone's width nothing is wider than the screen.
  await page.setViewportSize({ width: 390, height: 844 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  if (overflow > 0) failures.push(`at 390 pixels the page is ${overflow} pixels too wide`);
  await page.screenshot({ path: join(shots, `${label}-6-phone.png`), fullPage: true });
  failures.push(...problems.map((problem) => `page error: ${problem}`));
} catch (error) {
  failures.push(error.stack ?? String(error));
} finally {
  await browser.close();
}

if (failures.length) {
  console.error(`${label}: ${failures.length} failure(s):\n${failures.join('\n')}`);
  process.exit(1);
}
console.log(`${label}: the page passed; screenshots in ${shots}`);
