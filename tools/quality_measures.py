#!/usr/bin/python3
"""How a decoded sound differs from its input, by five measures.

    quality_measures.py RATE INPUT.u8 DECODED.u8 [DECODED.u8 ...]

INPUT and each DECODED file hold raw unsigned 8-bit mono samples (128 is
silence) at RATE frames per second, equally long. For each decoded file one
line: SNR dB, segmental SNR dB, NMR dB, STOI, pause noise (8-bit steps RMS,
"-" when the input has no constant stretch).

SNR: signal power (about 128) over error power, whole file.

Segmental SNR: the mean over 20 ms frames of each frame's SNR held within
-10..35 dB, frames below one 8-bit step of signal power left out (the same
definition as tuned_quality's).

NMR, noise-to-mask ratio: the "Total NMR" of ITU-R BS.1387-1 (PEAQ), section
on the FFT-based ear model and the model output variable NMR_tot, with these
simplifications, kept so that the measure works at the rates this codec
meets (8..48 kHz) and stays a short program:
  - frames of the power of two nearest 42.7 ms (2048 samples at 48 kHz),
    half overlapping, Hann window; a full-scale sine is 92 dB SPL;
  - the outer and middle ear weighting and the internal noise (threshold in
    quiet) of BS.1387 unchanged;
  - critical bands 0.25 Bark wide on Schroeder's Bark scale
    z = 7 asinh(f / 650 Hz), from 80 Hz to the Nyquist frequency, each
    bin counted whole in the band of its centre (BS.1387 splits bins at band
    edges); bands with no bin are left out;
  - the level-dependent spreading of BS.1387 (27 dB/Bark below,
    24 + 230 Hz / f - 0.2 L dB/Bark above), added in power with each band's
    spreading normalised to a sum of one, where BS.1387 adds with an
    exponent of 0.4 and normalises by a reference spectrum; no spreading in
    time (no forward masking);
  - the masking offset of BS.1387 (3 dB up to 12 Bark, 0.25 z dB above);
  - the noise as BS.1387 takes it: the squared difference of the weighted
    magnitude spectra of input and output;
  - every frame counts, pauses included (BS.1387 drops only the quiet start
    and end), since noise in pauses is what a listener hears first.
NMR_tot = 10 log10 (mean over frames of the mean over bands of
noise / mask). Lower is better; below 0 dB the noise is masked on average.

STOI, short-time objective intelligibility: Taal, Hendriks, Heusdens,
Jensen, "An algorithm for intelligibility prediction of time-frequency
weighted noisy speech", IEEE Trans. Audio, Speech, Lang. Process. 19(7),
2011, as the paper describes it: 10 kHz, 256-sample Hann frames half
overlapping, 512-point FFT, 15 one-third octave bands from 150 Hz, frames
40 dB below the loudest input frame removed from both signals, segments of
30 frames (384 ms), the output's segment scaled to the input's energy and
clipped at 15 dB signal-to-distortion, the correlation of the two averaged
over bands and segments. Resampling to 10 kHz is by the discrete Fourier
transform (band-limited). 1 is best.

Pause noise: the RMS error of the output, in 8-bit steps, over the 20 ms
frames in which every input sample is the same (digital silence or any
held value): noise the codec adds where there is nothing to mask it.
"""

import sys

import numpy as np


def read_u8(path):
    return np.fromfile(path, dtype=np.uint8).astype(np.float64) - 128.0


def snr_db(x, y):
    noise = np.sum((x - y) ** 2)
    return float("inf") if noise == 0 else 10 * np.log10(np.sum(x * x) / noise)


def segmental_snr_db(x, y, rate):
    frame = max(1, rate // 50)
    count = len(x) // frame
    xs = x[: count * frame].reshape(count, frame)
    es = (x[: count * frame] - y[: count * frame]).reshape(count, frame)
    signal = np.sum(xs * xs, axis=1)
    noise = np.sum(es * es, axis=1)
    keep = signal >= frame
    if not np.any(keep):
        return 0.0
    with np.errstate(divide="ignore"):
        values = np.where(noise[keep] == 0, 35.0, 10 * np.log10(signal[keep] / np.maximum(noise[keep], 1e-300)))
    return float(np.mean(np.clip(values, -10, 35)))


def pause_noise(x, y, rate):
    frame = max(1, rate // 50)
    count = len(x) // frame
    xs = x[: count * frame].reshape(count, frame)
    constant = np.all(xs == xs[:, :1], axis=1)
    if not np.any(constant):
        return None
    es = (x[: count * frame] - y[: count * frame]).reshape(count, frame)[constant]
    return float(np.sqrt(np.mean(es * es)))


# ---- NMR (simplified BS.1387) ----------------------------------------------

def frames_of(x, length, hop):
    if len(x) < length:
        x = np.concatenate([x, np.zeros(length - len(x))])
    count = 1 + (len(x) - length) // hop
    index = np.arange(length)[None, :] + hop * np.arange(count)[:, None]
    return x[index]


def ear_weighting_db(f_khz):
    return -0.6 * 3.64 * f_khz ** -0.8 + 6.5 * np.exp(-0.6 * (f_khz - 3.3) ** 2) - 1e-3 * f_khz ** 3.6


class mask_model:
    def __init__(self, rate):
        self.length = int(2 ** round(np.log2(0.0427 * rate)))
        self.hop = self.length // 2
        self.window = np.hanning(self.length + 2)[1:-1]
        bins = np.arange(self.length // 2 + 1)
        f = bins * rate / self.length
        usable = f >= 80
        z = 7 * np.arcsinh(f / 650)
        band = np.floor((z - 7 * np.arcsinh(80 / 650)) / 0.25).astype(int)
        band[~usable] = -1
        self.bins = bins[usable]
        ids = np.unique(band[usable])
        self.band_of_bin = np.searchsorted(ids, band[usable])
        self.bands = len(ids)
        # Each band's centre: the mean of its bins' Bark values and frequencies.
        counts = np.bincount(self.band_of_bin, minlength=self.bands)
        self.z = np.bincount(self.band_of_bin, z[usable], self.bands) / counts
        self.fc = np.bincount(self.band_of_bin, f[usable], self.bands) / counts
        full_scale = 128.0 * np.sum(self.window) / 2
        self.gain = 10 ** 9.2 / full_scale ** 2
        self.weight = 10 ** (ear_weighting_db(np.maximum(f[usable], 1) / 1000) / 10)
        self.internal = 10 ** (0.4 * 0.364 * (self.fc / 1000) ** -0.8)
        self.offset = 10 ** (-np.where(self.z <= 12, 3.0, 0.25 * self.z) / 10)
        self.dz = self.z[None, :] - self.z[:, None]  # [source, target]

    def weighted_magnitudes(self, x):
        spectrum = np.fft.rfft(frames_of(x, self.length, self.hop) * self.window, axis=1)[:, self.bins]
        return np.abs(spectrum) * np.sqrt(self.gain * self.weight)

    def group(self, power):
        out = np.zeros((power.shape[0], self.bands))
        for k in range(power.shape[0]):
            out[k] = np.bincount(self.band_of_bin, power[k], self.bands)
        return out

    def masks(self, energies):
        e = energies + self.internal
        level = 10 * np.log10(e)
        masks = np.zeros_like(e)
        for k in range(e.shape[0]):
            upper = 24 + 230 / self.fc - 0.2 * level[k]  # by source band
            slope_db = np.where(self.dz >= 0, -upper[:, None] * self.dz, 27 * self.dz)
            spread = 10 ** (slope_db / 10)
            spread /= np.sum(spread, axis=1, keepdims=True)
            masks[k] = e[k] @ spread
        return masks * self.offset

    def nmr_db(self, x, y):
        mx = self.weighted_magnitudes(x)
        my = self.weighted_magnitudes(y)
        noise = self.group((mx - my) ** 2)
        masks = self.masks(self.group(mx * mx))
        per_frame = np.mean(noise / masks, axis=1)
        return float(10 * np.log10(max(np.mean(per_frame), 1e-30)))


# ---- STOI (Taal et al. 2011) -----------------------------------------------

def resample(x, rate, to):
    if rate == to:
        return x
    n = len(x)
    m = int(round(n * to / rate))
    spectrum = np.fft.rfft(x)
    kept = min(len(spectrum), m // 2 + 1)
    out = np.zeros(m // 2 + 1, dtype=complex)
    out[:kept] = spectrum[:kept]
    return np.fft.irfft(out, m) * (m / n)


def third_octave_matrix(rate, fft, bands, lowest):
    f = np.arange(fft // 2 + 1) * rate / fft
    centres = lowest * 2 ** (np.arange(bands) / 3)
    low = centres * 2 ** (-1 / 6)
    high = centres * 2 ** (1 / 6)
    matrix = np.zeros((bands, len(f)))
    for j in range(bands):
        a = np.argmin((f - low[j]) ** 2)
        b = np.argmin((f - high[j]) ** 2)
        matrix[j, a:b] = 1
    return matrix


def remove_silent_frames(x, y, range_db, length, hop):
    window = np.hanning(length + 2)[1:-1]
    fx = frames_of(x, length, hop) * window
    fy = frames_of(y, length, hop) * window
    energy = 20 * np.log10(np.linalg.norm(fx, axis=1) + 1e-300)
    keep = energy > np.max(energy) - range_db
    fx, fy = fx[keep], fy[keep]
    total = (len(fx) - 1) * hop + length if len(fx) else 0
    ox, oy = np.zeros(total), np.zeros(total)
    for i in range(len(fx)):
        ox[i * hop:i * hop + length] += fx[i]
        oy[i * hop:i * hop + length] += fy[i]
    return ox, oy


def stoi(x, y, rate):
    fs, length, fft, bands, lowest, segment, beta, range_db = 10000, 256, 512, 15, 150, 30, -15, 40
    x = resample(x, rate, fs)
    y = resample(y, rate, fs)
    x, y = remove_silent_frames(x, y, range_db, length, length // 2)
    window = np.hanning(length + 2)[1:-1]
    if len(x) < length:
        return float("nan")
    sx = np.fft.rfft(frames_of(x, length, length // 2) * window, fft, axis=1)
    sy = np.fft.rfft(frames_of(y, length, length // 2) * window, fft, axis=1)
    matrix = third_octave_matrix(fs, fft, bands, lowest)
    tx = np.sqrt(np.abs(sx) ** 2 @ matrix.T).T  # [band, frame]
    ty = np.sqrt(np.abs(sy) ** 2 @ matrix.T).T
    if tx.shape[1] < segment:
        return float("nan")
    clip = 10 ** (-beta / 20)
    total = 0.0
    count = 0
    for m in range(segment, tx.shape[1] + 1):
        xs = tx[:, m - segment:m]
        ys = ty[:, m - segment:m]
        alpha = np.linalg.norm(xs, axis=1, keepdims=True) / (np.linalg.norm(ys, axis=1, keepdims=True) + 1e-300)
        yc = np.minimum(alpha * ys, xs * (1 + clip))
        xc = xs - np.mean(xs, axis=1, keepdims=True)
        yc = yc - np.mean(yc, axis=1, keepdims=True)
        denominator = np.linalg.norm(xc, axis=1) * np.linalg.norm(yc, axis=1)
        total += np.sum(np.sum(xc * yc, axis=1) / (denominator + 1e-300))
        count += bands
    return total / count


def measure(x, y, rate, model):
    pause = pause_noise(x, y, rate)
    return (snr_db(x, y), segmental_snr_db(x, y, rate), model.nmr_db(x, y), stoi(x, y, rate),
            "-" if pause is None else "%.3f" % pause)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    rate = int(argv[1])
    x = read_u8(argv[2])
    model = mask_model(rate)
    for path in argv[3:]:
        y = read_u8(path)
        if len(y) != len(x):
            sys.stderr.write("quality_measures: %s has %d samples, the input %d\n" % (path, len(y), len(x)))
            return 1
        print("%.2f %.2f %.2f %.4f %s" % measure(x, y, rate, model))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
