// Writes a short demonstration WAVE file: 16-bit mono at 22,050 Hz holding a
// rising chirp, a chord and a burst of noise, so that a fresh checkout has
// something real to compress.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t rate = 22050;
constexpr double pi = 3.141592653589793;

void put16(std::FILE* out, std::uint16_t v) {
  std::fputc(v & 0xff, out);
  std::fputc(v >> 8, out);
}

void put32(std::FILE* out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

std::vector<double> make_signal() {
  std::vector<double> signal;
  const double seconds = 2.0;
  const auto length = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < length; ++i) {  // chirp from 100 Hz to 4 kHz
    const double t = static_cast<double>(i) / rate;
    signal.push_back(0.6 * std::sin(2 * pi * (100 * t + (3900 / (2 * seconds)) * t * t)));
  }
  for (std::size_t i = 0; i < length; ++i) {  // A minor chord
    const double t = static_cast<double>(i) / rate;
    signal.push_back(0.25 * (std::sin(2 * pi * 220 * t) + std::sin(2 * pi * 261.63 * t) +
                             std::sin(2 * pi * 329.63 * t)));
  }
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.15);
  for (std::size_t i = 0; i < length / 4; ++i) signal.push_back(noise(random));
  return signal;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample <out.wav>\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::vector<double> signal = make_signal();
  const auto data_length = static_cast<std::uint32_t>(signal.size() * 2);
  std::fputs("RIFF", out);
  put32(out, 36 + data_length);
  std::fputs("WAVEfmt ", out);
  put32(out, 16);
  put16(out, 1);         // PCM
  put16(out, 1);         // mono
  put32(out, rate);
  put32(out, rate * 2);  // byte rate
  put16(out, 2);         // block align
  put16(out, 16);        // bits per sample
  std::fputs("data", out);
  put32(out, data_length);
  for (double x : signal) {
    const double clipped = std::fmax(-1.0, std::fmin(1.0, x));
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767))));
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
