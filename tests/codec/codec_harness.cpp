/*
 * Runs the encoder and the decoder on bytes in memory and makes the headers, signals and expected
 * texts that tests compare with. Both kinds of run pass through run_stage, which collects the
 * codec's output in a memory sink and captures what is printed meanwhile. The capture takes over
 * the standard output and error of the whole process, so runs must not overlap. Apart from speech,
 * which needs an outside program, the signals come from formulas and seeds, so equal arguments
 * give equal samples.
 */
#include "codec_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "frontend/codec_texts.h"
#include "frontend/progress_display.h"

namespace zovik::testing {

namespace {

constexpr double pi = 3.141592653589793;

std::uint8_t to8(double x) {
  return static_cast<std::uint8_t>(std::lround(127.0 * std::fmax(-1.0, std::fmin(1.0, x))) + 128);
}

}  // namespace

namespace {

// Runs `stage` (in, out, progress) -> the codec's status and window size,
// with the texts the programs show for it.
template <typename Stage>
codec_run run_stage(const bytes& input, const char* heading, Stage stage) {
  memory_source in(input.data(), input.size());
  memory_sink out;
  codec_run run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Made after the capture begins, so that whatever the display prints, from its construction on,
  // lands in run.out.
  progress_display progress(heading);
  const auto [status, window] = stage(in, out, progress);
  report_codec_failure(status, window);
  run.result = status == codec_status::ok ? 1 : 0;
  std::fflush(stdout);
  std::fflush(stderr);
  run.out = ::testing::internal::GetCapturedStdout();
  run.err = ::testing::internal::GetCapturedStderr();
  run.output = out.bytes();
  return run;
}

}  // namespace

codec_run run_encode(const bytes& wave, std::uint16_t window) {
  return run_stage(wave, "Samples processed:\n", [window](byte_source& in, byte_sink& out, progress_listener& progress) {
    return std::pair{encode(in, out, window, progress).status, window};
  });
}

codec_run run_decode(const bytes& zk7) {
  return run_stage(zk7, "Samples generated:\n", [](byte_source& in, byte_sink& out, progress_listener& progress) {
    const decode_outcome outcome = decode(in, out, progress);
    // Unlike in encoding, the window size comes out of the decoding itself; it goes along with the
    // status for the failure text.
    return std::pair{outcome.status, outcome.window_size};
  });
}

// Checks nothing, so tests can write headers the decoder must refuse. The fields after the
// six-byte tag go low byte first (8000 is 0x40, 0x1F), 18 bytes in all.
bytes zk7_header(std::uint16_t rate, std::uint32_t count, std::uint16_t window, std::uint16_t reserved_a,
                 std::uint16_t reserved_b) {
  bytes header = {'K', 'V', 'T', 'z', 'k', '7'};
  auto put = [&header](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(reserved_a, 2);
  put(rate, 2);
  put(count, 4);
  put(window, 2);
  put(reserved_b, 2);
  return header;
}

bytes mono8(const bytes& samples) {
  return pcm_wave(std::vector<int>(samples.begin(), samples.end()), 8000, 1, 8);
}

bytes sine(std::size_t count) {
  bytes s;
  for (std::size_t i = 0; i < count; ++i) s.push_back(to8(0.8 * std::sin(2 * pi * 440 * i / 8000.0)));
  return s;
}

bytes chirp(std::size_t count) {
  bytes s;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = i / 8000.0;
    // The frequency is the slope of the phase, 50 + 1800t Hz. It passes 4000 Hz, half the sample
    // rate, after about 2.19 s or 17,556 samples; longer chirps fold back down.
    s.push_back(to8(0.7 * std::sin(2 * pi * (50 * t + 900 * t * t))));
  }
  return s;
}

bytes white_noise(std::size_t count) {
  bytes s;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    s.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  return s;
}

// Speech from espeak-ng, 16-bit mono, folded to 8 bits the way the reader
// folds it (s / 256 truncated toward zero, plus 128).
bool speech(bytes& wave, bytes& folded) {
  temp_dir dir;
  const std::string path = (dir / "speech.wav").string();
  const std::string command = "espeak-ng -w '" + path +
                              "' 'The quick brown fox jumps over the lazy dog. Compression keeps the voice.' "
                              ">/dev/null 2>&1";
  // A missing program and a failed one both end here, with `wave` and `folded` untouched.
  if (std::system(command.c_str()) != 0) return false;
  wave = read_file(path);
  if (wave.size() <= 44) return false;
  folded.clear();
  // Samples are taken to start at byte 44; an odd byte at the end is ignored.
  for (std::size_t i = 44; i + 1 < wave.size(); i += 2) {
    const auto s = static_cast<std::int16_t>(wave[i] | wave[i + 1] << 8);
    // Division, not a shift: -1 / 256 is 0 and gives 128, where a shift would round down to 127.
    // The extremes -32768 and 32767 give 0 and 255.
    folded.push_back(static_cast<std::uint8_t>(s / 256 + 128));
  }
  return true;
}

// A voice-like test signal: a pitch gliding between 110 and 190 Hz, its
// first twenty harmonics shaped by two formants that move with the
// syllables, four syllables a second with pauses, and a little noise.
bytes voiced(std::size_t count, double rate) {
  bytes samples;
  std::uint32_t seed = 4242;
  double phase = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pitch = 150 + 40 * std::sin(2 * pi * 0.7 * t);
    // The phase is summed step by step because the pitch changes; every harmonic uses a multiple
    // of it, so they stay in step.
    phase += 2 * pi * pitch / rate;
    const double formant1 = 500 + 300 * std::sin(2 * pi * 1.3 * t);
    const double formant2 = 1500 + 700 * std::sin(2 * pi * 0.9 * t + 1);
    double level = 0;
    // The twentieth harmonic of the highest pitch is 3800 Hz, still below half of an 8000 Hz rate.
    for (int h = 1; h <= 20; ++h) {
      const double f = h * pitch;
      const double shape = std::exp(-std::pow((f - formant1) / 200, 2)) + 0.5 * std::exp(-std::pow((f - formant2) / 300, 2));
      level += (0.05 + shape) / h * std::sin(h * phase);
    }
    // The negative half of the sine becomes silence: 125 ms of sound, then 125 ms of pause.
    const double syllable = std::fmax(0.0, std::sin(2 * pi * 4 * t));
    seed = seed * 1664525u + 1013904223u;
    // 24 bits of the seed scaled to within 0.01 of zero. It is added outside the syllable's level,
    // so the pauses are not wholly silent.
    const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.02;
    samples.push_back(to8(0.6 * syllable * level + noise));
  }
  return samples;
}

// Stays within 28..228, so the cast needs no clamp.
bytes test_tone(std::size_t count) {
  bytes samples;
  for (std::size_t i = 0; i < count; ++i)
    samples.push_back(static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(i * 0.05) * std::cos(i * 0.0031))));
  return samples;
}

bytes test_noise(std::size_t count, std::uint32_t seed) {
  bytes samples;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The cast keeps bits 16 to 23, leaving out the weaker low ones.
    samples.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  return samples;
}

// Shown counts end in a carriage return and the final one in a newline, so a final count that was
// also shown appears twice: "1024\r1024\n".
std::string progress_text(const std::string& title, const std::vector<long>& shown, long last) {
  std::string text = title;
  for (long count : shown) text += std::to_string(count) + "\r";
  return text + std::to_string(last) + "\n";
}

}  // namespace zovik::testing
