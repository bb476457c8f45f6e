// The page: files come in by the chooser or by dropping, go to the worker
// one message each, and come back as a row of facts, a player and a
// download. Nothing is sent anywhere: the files are read here and the
// results are blob: URLs of memory on this page.
'use strict';

const worker = new Worker(URL.createObjectURL(new Blob([self.zovikWorkerSource], { type: 'text/javascript' })));
const rows = new Map();
let nextId = 1;

const $ = (selector, root = document) => root.querySelector(selector);
const drop = $('#drop');
const chooser = $('#chooser');
const status = $('#status');

// What a failure means to someone holding the file, with the library's
// own reason after it.
function explain(status, text) {
  if (status === -3 || status === -4) return `This file is neither a .zk7 stream nor a WAVE file, so it is not audio this page reads (${text}).`;
  if (status === -5) return `This .zk7 stream is damaged: ${text}.`;
  if (status !== null && status <= -6 && status >= -18) return `This WAVE file cannot be read: ${text}.`;
  if (status === -2 || status === -10 || /memory|allocation/i.test(text)) return 'This file is too long for the memory this browser gives the page.';
  return `This file could not be converted: ${text}.`;
}

function clock(seconds) {
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${(seconds - minutes * 60).toFixed(2).padStart(5, '0')}`;
}

function addFact(row, term, value) {
  const facts = $('.facts', row);
  const dt = document.createElement('dt');
  const dd = document.createElement('dd');
  dt.textContent = term;
  dd.textContent = value;
  dd.dataset.fact = term;
  facts.append(dt, dd);
}

// Each finished file's download, by row, for "save all".
const downloads = new Map();
const saveAll = $('#save-all');

function offerDownload(row, bytes, type, name) {
  downloads.set(row, { name, bytes });
  const link = $('.download', row);
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.textContent = `Save ${name}`;
  link.hidden = false;
}

const baseName = (name) => name.replace(/\.[^.]*$/, '') || name;

// Every download in one zip, in the order of the list. Two files of one
// name (the same WAVE encoded twice, say) become "name (2).zk7" and so on.
// The .zk7 streams are stored as they are, since deflate finds nothing
// more to take from them; WAVE files are deflated.
function zipOfDownloads() {
  const entries = {};
  for (const item of $('#files').children) {
    const download = downloads.get(item);
    if (!download) continue;
    const base = baseName(download.name);
    const extension = download.name.slice(base.length);
    let name = download.name;
    for (let copy = 2; name in entries; copy++) name = `${base} (${copy})${extension}`;
    entries[name] = [download.bytes, { level: extension === '.zk7' ? 0 : 6 }];
  }
  return fflate.zipSync(entries);
}

function updateSaveAll() {
  saveAll.hidden = downloads.size < 2;
  saveAll.textContent = `Save all ${downloads.size} files as a zip`;
}

saveAll.addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([zipOfDownloads()], { type: 'application/zip' }));
  link.download = 'zovik-files.zip';
  document.body.append(link);
  link.click();
  link.remove();
});

function showStream(row, name, result) {
  addFact(row, 'Rate', `${result.rate} Hz`);
  addFact(row, 'Duration', `${clock(result.seconds)} (${result.samples} samples)`);
  addFact(row, 'Window', `${result.window} samples`);
  addFact(row, 'Bit rate', `${(result.bitRate / 1000).toFixed(1)} kbit/s`);
  addFact(row, 'Stream', result.complete
    ? 'complete'
    : `ends early, after ${clock(result.endsAtSeconds)} (${result.blocks} of ${result.declaredBlocks} blocks); the rest is silence`);
  offerDownload(row, result.wave, 'audio/wav', `${baseName(name)}.wav`);
}

function showEncoding(row, name, result) {
  const channels = `${result.channels} channel${result.channels === 1 ? '' : 's'}`;
  addFact(row, 'Input', result.from === 'WAVE'
    ? `WAVE, ${result.rate} Hz, ${channels}, ${result.bits} bits`
    : `${result.from}, decoded by the browser at ${result.rate} Hz (${result.rateSource}), ${channels}`);
  addFact(row, 'Duration', `${clock(result.seconds)} (${result.samples} samples)`);
  addFact(row, 'Encoder', `${result.tuned ? 'tuned' : 'historical'}, window ${result.window}`);
  addFact(row, 'Size', `${result.zk7.length} bytes`);
  addFact(row, 'Quality', `${Number.isFinite(result.snr) ? result.snr.toFixed(1) : '∞'} dB SNR`);
  offerDownload(row, result.zk7, 'application/octet-stream', `${baseName(name)}.zk7`);
}

// The lowest and highest sample of each column's stretch, as one bar.
function drawWaveform(row, samples) {
  const canvas = $('.waveform', row);
  canvas.hidden = false;
  const context = canvas.getContext('2d');
  const { width, height } = canvas;
  context.clearRect(0, 0, width, height);
  context.fillStyle = '#1565c0';
  const step = samples.length / width;
  for (let x = 0; x < width && step > 0; x++) {
    let low = 255;
    let high = 0;
    const end = Math.min(samples.length, Math.ceil((x + 1) * step));
    for (let i = Math.floor(x * step); i < end; i++) {
      low = Math.min(low, samples[i]);
      high = Math.max(high, samples[i]);
    }
    if (high < low) continue;
    const top = ((255 - high) / 255) * height;
    context.fillRect(x, top, 1, Math.max(1, ((high - low) / 255) * height));
  }
}

// ---- Playback ----------------------------------------------------------
// One AudioContext for the page, made on the first press of Play (browsers
// start audio only on a gesture); one row plays at a time.
let audio = null;
let playing = null;

function stopPlaying() {
  if (!playing) return;
  const { row, source, startedAt, from, timer } = playing;
  playing = null;
  clearInterval(timer);
  source.onended = null;
  source.stop();
  row.player.offset = Math.min(from + audio.currentTime - startedAt, row.player.buffer.duration);
  $('.play', row).textContent = 'Play';
}

function play(row) {
  const player = row.player;
  if (player.offset >= player.buffer.duration) player.offset = 0;
  const source = audio.createBufferSource();
  source.buffer = player.buffer;
  source.connect(audio.destination);
  source.start(0, player.offset);
  const seek = $('.seek', row);
  const timer = setInterval(() => {
    seek.value = String(playing.from + audio.currentTime - playing.startedAt);
  }, 100);
  playing = { row, source, startedAt: audio.currentTime, from: player.offset, timer };
  source.onended = () => {
    stopPlaying();
    player.offset = 0;
  };
  $('.play', row).textContent = 'Pause';
}

function offerPlayback(row, samples, rate) {
  const button = $('.play', row);
  const seek = $('.seek', row);
  row.player = { samples, rate, buffer: null, offset: 0 };
  button.hidden = false;
  seek.hidden = false;
  seek.max = String(rate ? samples.length / rate : 0);
  button.addEventListener('click', async () => {
    if (playing?.row === row) return stopPlaying();
    stopPlaying();
    try {
      audio ??= new AudioContext();
      await audio.resume();
      row.player.buffer ??= makeBuffer(samples, rate);
      play(row);
    } catch (error) {
      $('.message', row).textContent = `This browser cannot play audio at ${rate} Hz (${error.message}); the saved file still can be.`;
    }
  });
  seek.addEventListener('input', () => {
    const resume = playing?.row === row;
    if (resume) stopPlaying();
    row.player.offset = Number(seek.value);
    if (resume) play(row);
  });
}

function makeBuffer(samples, rate) {
  const buffer = audio.createBuffer(1, Math.max(samples.length, 1), rate);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; i++) channel[i] = (samples[i] - 128) / 128;
  return buffer;
}

// ---- Files ---------------------------------------------------------------

function settings() {
  const tuned = $('#encoder').value === 'tuned';
  const asked = Math.trunc(Number($('#window').value));
  const lowest = tuned ? 0 : 1;
  const window = Number.isFinite(asked) ? Math.min(Math.max(asked, lowest), 256) : 256;
  $('#window').value = String(window);
  return { tuned, window };
}

async function open(file) {
  const id = nextId++;
  const row = $('#file-row').content.firstElementChild.cloneNode(true);
  $('.name', row).textContent = file.name;
  row.dataset.state = 'working';
  $('#files').append(row);
  rows.set(id, { row, name: file.name });
  $('.stage', row).textContent = 'reading';
  try {
    const bytes = await file.arrayBuffer();
    const decoded = ownFormat(bytes) ? null : await decodedByBrowser(bytes);
    if (decoded) worker.postMessage({ id, name: file.name, decoded, options: settings() }, [decoded.frames]);
    else worker.postMessage({ id, name: file.name, bytes, options: settings() }, [bytes]);
  } catch (error) {
    finish(id, { error: `it cannot be read (${error.message})`, status: null });
  }
}

// WAVE files go through the library's reader, so that their bytes are the
// zovik command's; .zk7 streams (and whatever the browser cannot decode)
// go to the decoder, which names what is wrong with them.
function ownFormat(bytes) {
  const start = String.fromCharCode(...new Uint8Array(bytes, 0, Math.min(6, bytes.byteLength)));
  return start.startsWith('RIFF') || start === 'KVTzk7';
}

// The browser's decoders give float samples at the rate of the context
// that decodes, resampling to it. So the context takes the rate the file
// declares (source_rate.js), which is the rate the zovik command codes it
// at; contexts run from 3,000 to 768,000 Hz, and a rate outside, or a file
// whose rate is not found, is resampled, which the page says.
const LOWEST_CONTEXT_RATE = 3000;
const HIGHEST_CONTEXT_RATE = 768000;
const UNKNOWN_RATE_DECODING = 44100;

function decodingRate(bytes) {
  const declared = declaredRate(new Uint8Array(bytes));
  if (!declared) return { format: 'a sound', rate: UNKNOWN_RATE_DECODING, rateSource: 'no rate found in the file' };
  const rate = Math.min(Math.max(declared.rate, LOWEST_CONTEXT_RATE), HIGHEST_CONTEXT_RATE);
  const rateSource = rate === declared.rate ? 'the file\'s own rate' : `resampled from the file's ${declared.rate} Hz`;
  return { format: declared.format, rate, rateSource };
}

async function decodedByBrowser(bytes) {
  const { format, rate, rateSource } = decodingRate(bytes);
  let buffer;
  try {
    buffer = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes.slice(0));
  } catch {
    return null;
  }
  const channels = buffer.numberOfChannels;
  const frames = new Float32Array(buffer.length * channels);
  for (let c = 0; c < channels; c++) {
    const data = buffer.getChannelData(c);
    for (let i = 0; i < buffer.length; i++) frames[i * channels + c] = data[i];
  }
  return { frames: frames.buffer, channels, rate: buffer.sampleRate, format, rateSource };
}

function finish(id, data) {
  const { row, name } = rows.get(id);
  rows.delete(id);
  const progress = $('progress', row);
  progress.value = 1;
  if (data.error !== undefined) {
    row.dataset.state = 'failed';
    $('.stage', row).textContent = 'not converted';
    $('.message', row).textContent = explain(data.status, data.error);
  } else {
    row.dataset.state = 'done';
    $('.stage', row).textContent = 'done';
    const result = data.result;
    if (result.kind === 'zk7') showStream(row, name, result);
    else showEncoding(row, name, result);
    drawWaveform(row, result.playback);
    offerPlayback(row, result.playback, result.rate);
    updateSaveAll();
  }
  status.textContent = rows.size ? `${rows.size} file${rows.size === 1 ? '' : 's'} still in work` : 'All files done.';
}

worker.onmessage = ({ data }) => {
  const entry = rows.get(data.id);
  if (!entry) return;
  if (data.stage !== undefined) {
    $('progress', entry.row).value = data.fraction;
    $('.stage', entry.row).textContent = data.stage;
    return;
  }
  finish(data.id, data);
};

worker.onerror = (event) => {
  status.textContent = `The converter stopped: ${event.message}. Reload the page to start it again.`;
};

function openAll(files) {
  if (!files.length) return;
  status.textContent = `${files.length} file${files.length === 1 ? '' : 's'} opened`;
  for (const file of files) open(file);
}

chooser.addEventListener('change', () => {
  openAll([...chooser.files]);
  chooser.value = '';
});
drop.addEventListener('click', () => chooser.click());
drop.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    chooser.click();
  }
});
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  openAll([...event.dataTransfer.files]);
});
// A file dropped beside the zone is opened too, not shown by the browser in
// place of the page.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (!drop.contains(event.target)) openAll([...event.dataTransfer.files]);
});
