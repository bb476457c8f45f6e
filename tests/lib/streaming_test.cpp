// Pieces of any size: an encoder or decoder fed a little at a time writes
// exactly what it writes when fed everything at once.
#include <gtest/gtest.h>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

TEST(Streaming, ADecoderFedOneByteAtATimeDecodesAsOneFedWhole) {
  for (unsigned window : {1u, 37u, 255u, 256u}) {
    SCOPED_TRACE("window " + std::to_string(window));
    const bytes zk7 = api_encode(test_tone(7000), 8000, window);
    const bytes whole = api_decode(zk7);
    ASSERT_EQ(whole.size(), 7000u);
    EXPECT_EQ(decode_in_pieces(zk7, {1}), whole);
    EXPECT_EQ(decode_in_pieces(zk7, random_pieces(window, 5000)), whole);
    // A cut stream too: its last, partial block is dropped either way.
    const bytes cut(zk7.begin(), zk7.begin() + static_cast<std::ptrdiff_t>(zk7.size() * 2 / 3));
    EXPECT_EQ(decode_in_pieces(cut, {1}), api_decode(cut));
  }
}

TEST(Streaming, AnEncoderFedInPiecesWritesTheSameStream) {
  const bytes samples = test_noise(9001);
  for (unsigned window : {1u, 100u, 256u}) {
    SCOPED_TRACE("window " + std::to_string(window));
    const bytes whole = api_encode(samples, 16000, window);
    EXPECT_EQ(encode_in_pieces(samples, 16000, window, {1}), whole);
    EXPECT_EQ(encode_in_pieces(samples, 16000, window, random_pieces(window, 3 * window + 7)), whole);
  }
}

TEST(Streaming, TheFinalHeaderDeclaresTheSamplesFedWhenFewerArrived) {
  bytes out;
  int status = 0;
  zovik_encoder* encoder = zovik_encoder_create(8000, 256, ZOVIK_UNKNOWN_LENGTH, append_to, &out, &status);
  const bytes samples = test_tone(1000);
  ASSERT_EQ(zovik_encoder_feed(encoder, samples.data(), samples.size()), ZOVIK_OK);
  unsigned char header[ZOVIK_HEADER_SIZE];
  ASSERT_EQ(zovik_encoder_finish(encoder, header), ZOVIK_OK);
  zovik_encoder_destroy(encoder);
  zovik_info info{};
  ASSERT_EQ(zovik_read_info(out.data(), out.size(), &info), ZOVIK_OK);
  EXPECT_EQ(info.samples, 0xffffffffu);  // what went out first
  ASSERT_EQ(zovik_read_info(header, sizeof header, &info), ZOVIK_OK);
  EXPECT_EQ(info.samples, 1000u);
  std::copy(header, header + ZOVIK_HEADER_SIZE, out.begin());
  EXPECT_EQ(out, api_encode(samples, 8000, 256));
}

TEST(Streaming, ADecodeFromAReadCallbackMatchesTheWholeBuffer) {
  const bytes zk7 = api_encode(test_tone(3000), 11025, 50);
  struct pipe_like {
    const bytes* data;
    std::size_t at;
  } source{&zk7, 0};
  // Hands over at most 7 bytes per call, as a slow pipe would.
  auto read = [](void* user, unsigned char* into, size_t capacity) -> long {
    auto& s = *static_cast<pipe_like*>(user);
    const std::size_t n = std::min({capacity, std::size_t{7}, s.data->size() - s.at});
    std::copy_n(s.data->begin() + static_cast<std::ptrdiff_t>(s.at), n, into);
    s.at += n;
    return static_cast<long>(n);
  };
  bytes out;
  zovik_info info{};
  ASSERT_EQ(zovik_decode_stream(read, &source, append_to, &out, &info), ZOVIK_OK);
  EXPECT_EQ(out, api_decode(zk7));
  EXPECT_EQ(info.sample_rate, 11025u);
  EXPECT_EQ(info.samples, 3000u);
  EXPECT_EQ(info.window_size, 50u);
}

TEST(Streaming, CheckTellsWholeStreamsFromCutOnes) {
  // 1000 samples in blocks of 96 are ceil(1000 / 96) = 11 blocks.
  const bytes zk7 = api_encode(test_noise(1000), 8000, 96);
  std::uint64_t blocks = 0;
  EXPECT_EQ(zovik_check(zk7.data(), zk7.size(), &blocks), ZOVIK_OK);
  EXPECT_EQ(blocks, 11u);
  // Without its last byte the last block runs past the end.
  EXPECT_EQ(zovik_check(zk7.data(), zk7.size() - 1, &blocks), ZOVIK_ENDS_EARLY);
  EXPECT_EQ(blocks, 10u);
  EXPECT_EQ(zovik_check(zk7.data(), ZOVIK_HEADER_SIZE, &blocks), ZOVIK_ENDS_EARLY);
  EXPECT_EQ(blocks, 0u);
}

struct decoder_result {
  int status;
  std::uint64_t samples;
  std::uint64_t blocks;
};

decoder_result push_decode_result(const bytes& zk7) {
  bytes out;
  zovik_decoder* decoder = zovik_decoder_create(append_to, &out, nullptr);
  EXPECT_EQ(zovik_decoder_feed(decoder, zk7.data(), zk7.size()), ZOVIK_OK);
  decoder_result result{ZOVIK_OK, 99, 99};
  // Not finished yet: nothing to tell.
  EXPECT_EQ(zovik_decoder_result(decoder, &result.samples, &result.blocks), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(result.samples, 0u);
  EXPECT_EQ(result.blocks, 0u);
  EXPECT_EQ(zovik_decoder_finish(decoder), ZOVIK_OK);
  result.status = zovik_decoder_result(decoder, &result.samples, &result.blocks);
  zovik_decoder_destroy(decoder);
  // The same answer zovik_check gives of the same bytes whole.
  std::uint64_t checked = 0;
  EXPECT_EQ(zovik_check(zk7.data(), zk7.size(), &checked), result.status);
  EXPECT_EQ(checked, result.blocks);
  return result;
}

TEST(Streaming, TheDecoderTellsWhatTheStreamHeldAfterFinishing) {
  // The stream of the test above: 11 blocks of 96 for 1000 samples, the
  // last block holding 1000 - 10 * 96 = 40 of them.
  const bytes zk7 = api_encode(test_noise(1000), 8000, 96);
  const decoder_result whole = push_decode_result(zk7);
  EXPECT_EQ(whole.status, ZOVIK_OK);
  EXPECT_EQ(whole.samples, 1000u);
  EXPECT_EQ(whole.blocks, 11u);
  const decoder_result cut = push_decode_result(bytes(zk7.begin(), zk7.end() - 1));
  EXPECT_EQ(cut.status, ZOVIK_ENDS_EARLY);
  EXPECT_EQ(cut.samples, 960u);
  EXPECT_EQ(cut.blocks, 10u);
  const decoder_result header_only = push_decode_result(bytes(zk7.begin(), zk7.begin() + ZOVIK_HEADER_SIZE));
  EXPECT_EQ(header_only.status, ZOVIK_ENDS_EARLY);
  EXPECT_EQ(header_only.samples, 0u);
  EXPECT_EQ(header_only.blocks, 0u);
  EXPECT_EQ(zovik_decoder_result(nullptr, nullptr, nullptr), ZOVIK_ERR_ARGUMENT);
}

}  // namespace
}  // namespace zovik::testing
