// The module's own times for one WAVE file, the same in Node and in a
// browser: the median of `runs` runs of each job, in seconds, from the WAVE
// file's bytes in memory to the result's bytes in memory (no file reading,
// no process start).
//   encode: the WAVE file read and encoded by the historical encoder
//   best:   the same by the tuned one, choosing the window (zovik encode --best)
//   decode: that historical stream decoded and written as a WAVE file
export function codecTimes(zovik, wave, runs) {
  const median = (job) => {
    const seconds = [];
    let result;
    for (let run = 0; run < runs; run++) {
      const start = performance.now();
      result = job();
      seconds.push((performance.now() - start) / 1000);
    }
    seconds.sort((a, b) => a - b);
    return { seconds: seconds[Math.floor(runs / 2)], result };
  };
  const read = () => zovik.readWave(wave);
  const encode = median(() => {
    const { samples, rate } = read();
    return zovik.encode(samples, { rate });
  });
  const best = median(() => {
    const { samples, rate } = read();
    return zovik.encode(samples, { rate, tuned: true });
  });
  const decode = median(() => {
    const { samples, rate } = zovik.decode(encode.result);
    return zovik.waveFile(samples, rate);
  });
  return {
    encode: encode.seconds,
    best: best.seconds,
    decode: decode.seconds,
    sizes: { encode: encode.result.length, best: best.result.length, decode: decode.result.length },
  };
}
