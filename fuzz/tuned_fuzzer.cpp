// Encodes arbitrary bytes as 8-bit samples with the tuned encoder and
// decodes the stream again: the decoder must give exactly the samples the
// encoder predicted, whatever the signal, trade-off and window size. The
// first byte chooses the trade-off, the tuning (and a bit rate to aim
// at), the second the window size (0 leaves it to the encoder), the third
// how the samples are cut into pieces; the rest are the samples.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/decoder.h"
#include "codec/tuned_encoder.h"
#include "fuzz_support.h"
#include "testing/prediction_collector.h"
#include "wave/wave_writer.h"

using namespace zovik;

namespace {

constexpr double lambdas[] = {tuning::historical_size, 0, 0.3, 1, 3, 10, 40, 200, 1000};
// Aimed at when lambda is steered (0: the historical size), chosen by the
// first byte's upper bits.
constexpr std::uint32_t bit_rates[] = {0, 0, 1, 300, 4000, 16000, 64000, 4000000};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  tuning how;
  how.lambda = lambdas[data[0] % std::size(lambdas)];
  how.bit_rate = bit_rates[data[0] / 16 % std::size(bit_rates)];
  how.tune = data[0] >= 128 ? tune_for::snr : tune_for::perceptual;
  how.window_size = data[1];
  const std::size_t piece = std::size_t{data[2]} * 7 + 1;
  const std::uint8_t* samples = data + 3;
  const std::size_t count = size - 3;

  memory_sink stream;
  prediction_collector prediction;
  tuned_encoder encoder(8000, how, static_cast<std::uint32_t>(count), stream, &prediction);
  fuzz::expect(encoder.ok(), "the encoder is made");
  for (std::size_t at = 0; at < count; at += piece) encoder.feed(samples + at, std::min(piece, count - at));
  fuzz::expect(encoder.finish(), "the stream is written");
  fuzz::expect(stream.bytes().size() == 18 + (encoder.block_bits() + 7) / 8, "the stream holds the blocks' bits");
  fuzz::expect(prediction.samples().size() == count, "a prediction for every sample");

  memory_source in(stream.bytes().data(), stream.bytes().size());
  memory_sink wave;
  no_progress progress;
  const decode_outcome decoded = decode(in, wave, progress);
  fuzz::expect(decoded.status == codec_status::ok, "the stream decodes");
  const std::vector<std::uint8_t>& out = wave.bytes();
  fuzz::expect(out.size() == wave_header_size + count, "the decoder writes every sample");
  fuzz::expect(std::equal(prediction.samples().begin(), prediction.samples().end(), out.begin() + wave_header_size),
               "the decoder writes exactly the predicted samples");
  return 0;
}
