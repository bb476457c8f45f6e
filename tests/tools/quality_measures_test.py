"""The benchmark's quality measures (tools/quality_measures.py) on signals
whose results follow from the measures' definitions."""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import quality_measures as q  # noqa: E402

RATE = 8000


def tone(seconds, frequency, amplitude):
    t = np.arange(int(seconds * RATE)) / RATE
    return np.round(amplitude * np.sin(2 * np.pi * frequency * t))


def alternating(count, size):
    return size * (1 - 2 * (np.arange(count) % 2))


class Measures(unittest.TestCase):
    def test_a_perfect_copy(self):
        x = tone(2, 440, 100)
        model = q.mask_model(RATE)
        snr, seg, nmr, stoi, pause = q.measure(x, x.copy(), RATE, model)
        self.assertEqual(snr, float("inf"))
        self.assertEqual(seg, 35.0)  # every frame at the cap
        self.assertLess(nmr, -200)
        self.assertAlmostEqual(stoi, 1.0, places=6)
        self.assertEqual(pause, "-")  # a tone has no constant frame

    def test_snr_of_one_step_of_alternating_error(self):
        x = tone(2, 440, 100)  # mean square about 100^2 / 2
        y = x + alternating(len(x), 1)
        self.assertAlmostEqual(q.snr_db(x, y), 10 * np.log10(np.mean(x * x)), places=9)
        self.assertAlmostEqual(q.snr_db(x, y), 10 * np.log10(5000), delta=0.01)

    def test_pause_noise_counts_only_constant_frames(self):
        sound = tone(0.5, 440, 50)
        x = np.concatenate([sound, np.zeros(RATE)])  # 0.5 s of tone, then 50 frames of silence
        y = x + np.concatenate([alternating(len(sound), 3), alternating(RATE, 1)])
        self.assertAlmostEqual(q.pause_noise(x, y, RATE), 1.0)
        self.assertIsNone(q.pause_noise(sound, sound, RATE))

    def test_nmr_follows_the_noise_power(self):
        # A gain error makes the noise (|X| - |Y|)^2 = g^2 |X|^2 exactly, and
        # leaves the masks (from the input) as they were: doubling g adds
        # 10 log10(4) dB.
        x = tone(2, 440, 60) + tone(2, 1800, 20)
        model = q.mask_model(RATE)
        small = model.nmr_db(x, 1.01 * x)
        large = model.nmr_db(x, 1.02 * x)
        self.assertAlmostEqual(large - small, 10 * np.log10(4), places=6)

    def test_stoi_ignores_gain_and_falls_with_noise(self):
        rng = np.random.default_rng(5)
        x = tone(3, 300, 40) * (1 + np.sin(2 * np.pi * 3 * np.arange(3 * RATE) / RATE))  # a beating envelope
        self.assertAlmostEqual(q.stoi(x, 0.5 * x, RATE), 1.0, places=6)
        scores = [q.stoi(x, x + rng.normal(0, level, len(x)), RATE) for level in (1, 10, 60)]
        self.assertGreater(scores[0], scores[1])
        self.assertGreater(scores[1], scores[2])

    def test_resampling_keeps_a_tone_below_both_nyquist_frequencies(self):
        x = tone(1, 1000, 100)
        y = q.resample(x, RATE, 10000)
        self.assertEqual(len(y), 10000)
        t = np.arange(10000) / 10000
        self.assertLess(np.max(np.abs(y - 100 * np.sin(2 * np.pi * 1000 * t))), 1.0)


if __name__ == "__main__":
    unittest.main()
