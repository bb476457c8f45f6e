/*
 * Drives the C interface and the zovik402 program so that both hand back plain byte vectors a test
 * can compare. The one-call wrappers copy the library's buffer into a vector and then free it,
 * while the wrappers for handles create one with append_to as its sink, feed it slices, finish it
 * and destroy it. The program wrappers go through files in a temporary directory instead. Statuses
 * are checked with EXPECT, since ASSERT cannot be used in a function that returns a value.
 */
#include "api_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zovik::testing {

// The user pointer must lead to a bytes vector that stays alive while the library may still write;
// the 0 returned lets the work go on, where refuse_writes in status_test.cpp stops it with -1.
int append_to(void* user, const unsigned char* data, size_t count) {
  auto& out = *static_cast<bytes*>(user);
  out.insert(out.end(), data, data + count);
  return 0;
}

bytes api_encode(const bytes& samples, unsigned rate, unsigned window) {
  unsigned char* zk7 = nullptr;
  size_t size = 0;
  EXPECT_EQ(zovik_encode(samples.data(), samples.size(), rate, window, &zk7, &size), ZOVIK_OK);
  bytes result(zk7, zk7 + size);
  zovik_free(zk7);
  return result;
}

bytes api_decode(const bytes& zk7) {
  unsigned char* samples = nullptr;
  size_t count = 0;
  EXPECT_EQ(zovik_decode(zk7.data(), zk7.size(), &samples, &count, nullptr), ZOVIK_OK);
  bytes result(samples, samples + count);
  zovik_free(samples);
  return result;
}

bytes api_wave_samples(const bytes& wave, zovik_wave_info* info) {
  unsigned char* samples = nullptr;
  size_t count = 0;
  EXPECT_EQ(zovik_wave_read_all(wave.data(), wave.size(), &samples, &count, info), ZOVIK_OK);
  bytes result(samples, samples + count);
  zovik_free(samples);
  return result;
}

bytes decode_in_pieces(const bytes& zk7, const std::vector<std::size_t>& sizes, int* status, unsigned threads) {
  bytes out;
  int result = ZOVIK_OK;
  zovik_decoder* decoder = zovik_decoder_create(append_to, &out, &result);
  EXPECT_NE(decoder, nullptr);
  if (threads != 1) {
    EXPECT_EQ(zovik_decoder_set_threads(decoder, threads), ZOVIK_OK);
  }
  std::size_t at = 0;
  // With sizes {3, 5} and 10 bytes the pieces are 3, 5 and 2. The list must not be empty, as the
  // index is taken modulo its length, nor all zeros, as the position would then not move.
  for (std::size_t piece = 0; at < zk7.size() && result == ZOVIK_OK; ++piece) {
    const std::size_t size = std::min(sizes[piece % sizes.size()], zk7.size() - at);
    result = zovik_decoder_feed(decoder, zk7.data() + at, size);
    at += size;
  }
  // Finishing after a failed feed would replace the status the caller wants to see.
  if (result == ZOVIK_OK) result = zovik_decoder_finish(decoder);
  zovik_decoder_destroy(decoder);
  if (status) *status = result;
  return out;
}

bytes encode_in_pieces(const bytes& samples, unsigned rate, unsigned window, const std::vector<std::size_t>& sizes,
                       unsigned threads) {
  bytes out;
  int status = ZOVIK_OK;
  zovik_encoder* encoder =
      zovik_encoder_create(rate, window, static_cast<std::uint32_t>(samples.size()), append_to, &out, &status);
  EXPECT_EQ(status, ZOVIK_OK);
  if (threads != 1) {
    EXPECT_EQ(zovik_encoder_set_threads(encoder, threads), ZOVIK_OK);
  }
  std::size_t at = 0;
  for (std::size_t piece = 0; at < samples.size(); ++piece) {
    const std::size_t size = std::min(sizes[piece % sizes.size()], samples.size() - at);
    EXPECT_EQ(zovik_encoder_feed(encoder, samples.data() + at, size), ZOVIK_OK);
    at += size;
  }
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  zovik_encoder_destroy(encoder);
  return out;
}

// The same seed gives the same sizes again, so a failing run can be repeated; the largest size
// must be at least 1.
std::vector<std::size_t> random_pieces(std::uint32_t seed, std::size_t largest, std::size_t how_many) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> size(1, largest);
  std::vector<std::size_t> sizes(how_many);
  for (auto& s : sizes) s = size(random);
  return sizes;
}

bytes program_encode(const bytes& wave, unsigned window) {
  temp_dir dir;
  write_file(dir / "in.wav", wave);
  const run_result run =
      run_program(program_path("zovik402"), {"e", "-ws" + std::to_string(window), "in.wav", "out.zk7"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  return read_file(dir / "out.zk7");
}

bytes program_decode(const bytes& zk7) {
  temp_dir dir;
  write_file(dir / "in.zk7", zk7);
  const run_result run = run_program(program_path("zovik402"), {"d", "in.zk7", "out.wav"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  return wave_samples(read_file(dir / "out.wav"));
}

}  // namespace zovik::testing
