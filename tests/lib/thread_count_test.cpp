// The thread count of an encoder or a decoder never shows in what it writes:
// on 1, 2, 3 or 8 threads every stream and every decoding is byte for byte
// the one-call functions' (themselves pinned to zovik402 by the conformance
// kit and the same-bytes tests), for the kit's own inputs and for streams
// long enough to keep many batches of blocks on their way at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

constexpr unsigned thread_counts[] = {1, 2, 3, 8};

// The conformance kit: ZOVIK_VECTORS, or where it lies beside the project.
std::filesystem::path kit_folder() {
  if (const char* given = std::getenv("ZOVIK_VECTORS")) return given;
  return ZOVIK_DEFAULT_VECTORS;
}

// Every distinct file among the inputs of the kit's cases.
std::vector<bytes> kit_inputs() {
  std::set<std::string> seen;
  std::vector<bytes> inputs;
  const std::filesystem::path cases = kit_folder() / "cases";
  std::error_code missing;
  for (const auto& c : std::filesystem::directory_iterator(cases, missing))
    for (const auto& file : std::filesystem::directory_iterator(c.path() / "input", missing)) {
      if (!file.is_regular_file()) continue;
      bytes content = read_file(file.path());
      if (seen.emplace(content.begin(), content.end()).second) inputs.push_back(std::move(content));
    }
  return inputs;
}

bytes one_call_encode(const bytes& samples, unsigned window) {
  unsigned char* zk7 = nullptr;
  size_t size = 0;
  EXPECT_EQ(zovik_encode(samples.data(), samples.size(), 8000, window, &zk7, &size), ZOVIK_OK);
  bytes stream(zk7, zk7 + size);
  zovik_free(zk7);
  return stream;
}

// What a decoder on `threads` threads gives for a stream fed in pieces:
// its samples, and what zovik_decoder_result says of the stream.
struct decoding {
  int status = ZOVIK_OK;
  bytes samples;
  int result = ZOVIK_OK;
  uint64_t from_stream = 0;
  uint64_t blocks = 0;

  bool operator==(const decoding&) const = default;
};

decoding decode_on(const bytes& zk7, unsigned threads, const std::vector<std::size_t>& pieces) {
  decoding d;
  zovik_decoder* decoder = zovik_decoder_create(append_to, &d.samples, nullptr);
  EXPECT_EQ(zovik_decoder_set_threads(decoder, threads), ZOVIK_OK);
  std::size_t at = 0;
  for (std::size_t piece = 0; at < zk7.size() && d.status == ZOVIK_OK; ++piece) {
    const std::size_t size = std::min(pieces[piece % pieces.size()], zk7.size() - at);
    d.status = zovik_decoder_feed(decoder, zk7.data() + at, size);
    at += size;
  }
  if (d.status == ZOVIK_OK) d.status = zovik_decoder_finish(decoder);
  if (d.status == ZOVIK_OK) d.result = zovik_decoder_result(decoder, &d.from_stream, &d.blocks);
  zovik_decoder_destroy(decoder);
  return d;
}

// Encodes `samples` at `window` on every thread count in random pieces and
// decodes the stream (and `extra_streams`) on every thread count likewise.
void expect_same_on_every_count(const bytes& samples, unsigned window, std::uint32_t seed) {
  const bytes expected = one_call_encode(samples, window);
  const std::vector<std::size_t> pieces = random_pieces(seed, 3 * 32 * window);
  for (const unsigned threads : thread_counts)
    EXPECT_EQ(encode_in_pieces(samples, 8000, window, pieces, threads), expected) << threads << " threads";
  const decoding alone = decode_on(expected, 1, {expected.size()});
  EXPECT_EQ(alone.samples, api_decode(expected));
  for (const unsigned threads : thread_counts)
    EXPECT_EQ(decode_on(expected, threads, random_pieces(seed + threads, 4096)), alone) << threads << " threads";
}

TEST(ThreadCount, KitInputsGiveTheSameBytesOnAnyNumberOfThreads) {
  const std::vector<bytes> inputs = kit_inputs();
  if (inputs.empty()) GTEST_SKIP() << "no conformance kit at " << kit_folder() << " (set ZOVIK_VECTORS)";
  std::size_t waves = 0, streams = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const bytes& input = inputs[i];
    SCOPED_TRACE("kit input " + std::to_string(i));
    zovik_info info;
    if (zovik_read_info(input.data(), input.size(), &info) == ZOVIK_OK) {
      // Damaged, cut and bit-flipped streams among them: whatever a stream
      // holds, every count decodes it alike.
      ++streams;
      const decoding alone = decode_on(input, 1, {input.size()});
      for (const unsigned threads : thread_counts)
        EXPECT_EQ(decode_on(input, threads, random_pieces(i + threads, 512)), alone) << threads << " threads";
      continue;
    }
    unsigned char* samples = nullptr;
    size_t count = 0;
    if (zovik_wave_read_all(input.data(), input.size(), &samples, &count, nullptr) != ZOVIK_OK) continue;
    const bytes folded(samples, samples + count);
    zovik_free(samples);
    ++waves;
    // The fast transform, the direct one, and small windows, whose batches
    // are few samples each, so that a short input fills many.
    for (const unsigned window : {256u, 37u, 1u}) expect_same_on_every_count(folded, window, i);
  }
  EXPECT_GT(waves, 100u);
  EXPECT_GT(streams, 100u);
}

TEST(ThreadCount, LongStreamsGiveTheSameBytesOnAnyNumberOfThreads) {
  const struct {
    const char* name;
    bytes samples;
  } signals[] = {{"voiced", voiced(400000)}, {"noise", test_noise(150000, 7)}, {"tone", test_tone(90001)}};
  for (const auto& signal : signals)
    for (const unsigned window : {256u, 255u, 37u}) {
      SCOPED_TRACE(std::string(signal.name) + " at window " + std::to_string(window));
      expect_same_on_every_count(signal.samples, window, window);
    }
}

TEST(ThreadCount, StreamsCutAnywhereDecodeAlikeOnAnyNumberOfThreads) {
  // The block whose reading runs past the end is dropped on every count,
  // whichever batch it falls in.
  const bytes zk7 = one_call_encode(voiced(200000), 256);
  for (const std::size_t cut : {std::size_t{18}, std::size_t{19}, std::size_t{5000}, zk7.size() / 2, zk7.size() - 1}) {
    const bytes part(zk7.begin(), zk7.begin() + static_cast<std::ptrdiff_t>(cut));
    const decoding alone = decode_on(part, 1, {part.size()});
    EXPECT_EQ(alone.result, ZOVIK_ENDS_EARLY);
    for (const unsigned threads : thread_counts)
      EXPECT_EQ(decode_on(part, threads, random_pieces(cut, 2000)), alone) << cut << " bytes, " << threads;
  }
}

TEST(ThreadCount, ChangingTheCountBetweenPiecesChangesNothing) {
  const bytes samples = voiced(300000);
  const bytes expected = one_call_encode(samples, 255);
  bytes zk7;
  zovik_encoder* encoder = zovik_encoder_create(8000, 255, static_cast<uint32_t>(samples.size()), append_to, &zk7, nullptr);
  bytes decoded;
  zovik_decoder* decoder = zovik_decoder_create(append_to, &decoded, nullptr);
  const unsigned counts[] = {4, 1, 0, 2, 8, 3};
  const std::size_t piece = samples.size() / std::size(counts) + 1;
  for (std::size_t k = 0; k < std::size(counts); ++k) {
    EXPECT_EQ(zovik_encoder_set_threads(encoder, counts[k]), ZOVIK_OK);
    const std::size_t at = k * piece;
    EXPECT_EQ(zovik_encoder_feed(encoder, samples.data() + at, std::min(piece, samples.size() - at)), ZOVIK_OK);
  }
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  zovik_encoder_destroy(encoder);
  EXPECT_EQ(zk7, expected);

  const std::size_t bytes_piece = expected.size() / std::size(counts) + 1;
  for (std::size_t k = 0; k < std::size(counts); ++k) {
    EXPECT_EQ(zovik_decoder_set_threads(decoder, counts[k]), ZOVIK_OK);
    const std::size_t at = k * bytes_piece;
    EXPECT_EQ(zovik_decoder_feed(decoder, expected.data() + at, std::min(bytes_piece, expected.size() - at)),
              ZOVIK_OK);
  }
  EXPECT_EQ(zovik_decoder_finish(decoder), ZOVIK_OK);
  zovik_decoder_destroy(decoder);
  EXPECT_EQ(decoded, api_decode(expected));
}

TEST(ThreadCount, TheSettingNeedsALiveUnfinishedHandle) {
  EXPECT_EQ(zovik_encoder_set_threads(nullptr, 2), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_decoder_set_threads(nullptr, 2), ZOVIK_ERR_ARGUMENT);
  bytes out;
  zovik_encoder* encoder = zovik_encoder_create(8000, 256, 0, append_to, &out, nullptr);
  EXPECT_EQ(zovik_encoder_set_threads(encoder, ZOVIK_MAX_THREADS + 100), ZOVIK_OK);
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  EXPECT_EQ(zovik_encoder_set_threads(encoder, 2), ZOVIK_ERR_FINISHED);
  zovik_encoder_destroy(encoder);
  zovik_decoder* decoder = zovik_decoder_create(append_to, &out, nullptr);
  EXPECT_EQ(zovik_decoder_feed(decoder, out.data(), out.size()), ZOVIK_OK);
  EXPECT_EQ(zovik_decoder_finish(decoder), ZOVIK_OK);
  EXPECT_EQ(zovik_decoder_set_threads(decoder, 2), ZOVIK_ERR_FINISHED);
  zovik_decoder_destroy(decoder);
}

}  // namespace
}  // namespace zovik::testing
