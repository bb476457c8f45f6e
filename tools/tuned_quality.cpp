// Measures what the tuned encoder buys on a WAVE file, for the benchmark:
// for the historical encoder at window size 256 and for the tuned encoder
// at each trade-off given, the stream's size and bit rate, and the
// signal-to-noise ratio and segmental SNR of the decoded 8-bit samples
// against the 8-bit input. The tuned encoder's figures are computed on its
// own prediction of the decoder's output, which is first checked, sample
// for sample, against what the decoder makes of the stream.
//
//   tuned_quality [--dump DIR] FILE.wav best 2 4 8:snr ...
//
// ("best": the historical size; ":snr" or ":perceptual" picks the tuning,
// which is otherwise the library's default.)
//
// One line per encoder: name, bytes, kbit/s, SNR dB, segmental SNR dB,
// window size. With --dump, DIR/input.u8 gets the 8-bit input and
// DIR/NAME.u8 each encoder's decoded samples, raw, for
// quality_measures.py.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/tuned_encoder.h"
#include "common/byte_stream.h"
#include "lib/zovik.h"
#include "testing/prediction_collector.h"

namespace {

using bytes = std::vector<std::uint8_t>;

double snr_db(const bytes& input, const bytes& output) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const double s = input[i] - 128.0;
    const double e = int{input[i]} - int{output[i]};
    signal += s * s;
    noise += e * e;
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

// The mean over 20 ms frames of each frame's SNR, held within -10..35 dB;
// frames below one 8-bit step of signal (silence) are left out.
double segmental_snr_db(const bytes& input, const bytes& output, unsigned rate) {
  const std::size_t frame = std::max<std::size_t>(1, rate / 50);
  double sum = 0;
  std::size_t frames = 0;
  for (std::size_t start = 0; start + frame <= input.size(); start += frame) {
    double signal = 0;
    double noise = 0;
    for (std::size_t i = start; i < start + frame; ++i) {
      const double s = input[i] - 128.0;
      const double e = int{input[i]} - int{output[i]};
      signal += s * s;
      noise += e * e;
    }
    if (signal < static_cast<double>(frame)) continue;
    sum += std::clamp(noise == 0 ? 35.0 : 10 * std::log10(signal / noise), -10.0, 35.0);
    ++frames;
  }
  return frames ? sum / static_cast<double>(frames) : 0;
}

bytes decode(const bytes& stream) {
  unsigned char* samples = nullptr;
  size_t count = 0;
  zovik_info info{};
  if (zovik_decode(stream.data(), stream.size(), &samples, &count, &info) != ZOVIK_OK) {
    std::fprintf(stderr, "tuned_quality: a stream does not decode\n");
    std::exit(1);
  }
  bytes decoded(samples, samples + count);
  zovik_free(samples);
  return decoded;
}

std::string dump_dir;

void dump(const std::string& name, const bytes& samples) {
  if (dump_dir.empty()) return;
  std::ofstream file(dump_dir + "/" + name + ".u8", std::ios::binary);
  file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  if (!file) {
    std::fprintf(stderr, "tuned_quality: cannot write %s in %s\n", name.c_str(), dump_dir.c_str());
    std::exit(1);
  }
}

void report(const std::string& name, const bytes& input, const bytes& stream, const bytes& output, unsigned rate) {
  dump(name, output);
  const double seconds = static_cast<double>(input.size()) / rate;
  std::printf("%s %zu %.2f %.2f %.2f %u\n", name.c_str(), stream.size(),
              static_cast<double>(stream.size() - ZOVIK_HEADER_SIZE) * 8 / seconds / 1000, snr_db(input, output),
              segmental_snr_db(input, output, rate), static_cast<unsigned>(stream[14] | stream[15] << 8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--dump") {
    dump_dir = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: tuned_quality [--dump DIR] FILE.wav [best|LAMBDA]...\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const bytes wave((std::istreambuf_iterator<char>(file)), {});
  unsigned char* read = nullptr;
  size_t count = 0;
  zovik_wave_info info{};
  if (zovik_wave_read_all(wave.data(), wave.size(), &read, &count, &info) != ZOVIK_OK) {
    std::fprintf(stderr, "tuned_quality: %s is not a WAVE file it reads\n", argv[1]);
    return 1;
  }
  const bytes input(read, read + count);
  zovik_free(read);
  dump("input", input);

  unsigned char* zk7 = nullptr;
  size_t size = 0;
  if (zovik_encode(input.data(), input.size(), info.sample_rate, 256, &zk7, &size) != ZOVIK_OK) return 1;
  const bytes historical(zk7, zk7 + size);
  zovik_free(zk7);
  report("historical", input, historical, decode(historical), info.sample_rate);

  for (int a = 2; a < argc; ++a) {
    // LEVEL or LEVEL:snr / LEVEL:perceptual, the tuning's default otherwise.
    const std::string given = argv[a];
    const std::string level = given.substr(0, given.find(':'));
    const std::string tune = given.find(':') == std::string::npos ? "" : given.substr(given.find(':') + 1);
    zovik::tuning how;
    if (level != "best") how.lambda = std::atof(level.c_str());
    if (tune == "snr") how.tune = zovik::tune_for::snr;
    if (tune == "perceptual") how.tune = zovik::tune_for::perceptual;
    zovik::memory_sink sink;
    zovik::prediction_collector prediction;
    zovik::tuned_encoder encoder(static_cast<std::uint16_t>(info.sample_rate), how,
                                 static_cast<std::uint32_t>(input.size()), sink, &prediction);
    encoder.feed(input.data(), input.size());
    if (!encoder.finish()) return 1;
    if (decode(sink.bytes()) != prediction.samples()) {
      std::fprintf(stderr, "tuned_quality: the decoder does not give the predicted samples (%s)\n", level.c_str());
      return 1;
    }
    const std::string name = (level == "best" ? "best" : "lambda-" + level) + (tune.empty() ? "" : "-" + tune);
    report(name, input, sink.bytes(), prediction.samples(), info.sample_rate);
  }
  return 0;
}
