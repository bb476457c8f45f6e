// The library writes and reads exactly what the programs do.
#include <gtest/gtest.h>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

struct input_case {
  const char* name;
  bytes wave;
};

// WAVE files of the kinds the programs read, each folded to 8-bit mono by
// the library's reader and encoded by zovik_encode.
std::vector<input_case> inputs() {
  std::vector<int> stereo16;
  for (int i = 0; i < 6000; ++i) stereo16.push_back(((i * 7919) % 65536) - 32768);
  std::vector<int> mono12;
  for (int i = 0; i < 2500; ++i) mono12.push_back((i * 37) % 4096 - 2048);
  return {{"tone", mono8(test_tone(9000))},
          {"noise", mono8(test_noise(3001))},
          {"stereo16", pcm_wave(stereo16, 22050, 2, 16)},
          {"mono12", pcm_wave(mono12, 11025, 1, 12)},
          {"empty", mono8({})}};
}

TEST(SameBytes, EncodingAWaveFileGivesTheProgramsStream) {
  for (const input_case& input : inputs()) {
    zovik_wave_info info{};
    const bytes samples = api_wave_samples(input.wave, &info);
    ASSERT_EQ(samples.size(), info.samples) << input.name;
    for (unsigned window : {1u, 37u, 96u, 255u, 256u}) {
      SCOPED_TRACE(std::string(input.name) + ", window " + std::to_string(window));
      EXPECT_EQ(api_encode(samples, info.sample_rate, window), program_encode(input.wave, window));
    }
  }
}

TEST(SameBytes, DecodingGivesTheProgramsSamples) {
  for (const input_case& input : inputs()) {
    for (unsigned window : {1u, 96u, 256u}) {
      SCOPED_TRACE(std::string(input.name) + ", window " + std::to_string(window));
      const bytes zk7 = program_encode(input.wave, window);
      EXPECT_EQ(api_decode(zk7), program_decode(zk7));
    }
  }
}

// Streams cut inside a block, with bytes beyond their last block, and
// declaring more or fewer samples than their blocks hold: the end-of-stream
// rule decides every one of them.
TEST(SameBytes, DamagedStreamsDecodeAsTheProgramDecodesThem) {
  const bytes whole = program_encode(mono8(test_tone(5000)), 256);
  std::vector<bytes> streams;
  ASSERT_GT(whole.size(), 100u);
  for (std::size_t cut : {std::size_t{18}, std::size_t{19}, std::size_t{40}, whole.size() / 3, whole.size() - 1})
    streams.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  bytes longer = whole;
  longer.insert(longer.end(), 300, 0xa5);
  streams.push_back(longer);
  for (std::uint32_t declared : {0u, 1u, 4999u, 20000u}) {
    bytes changed = whole;
    for (int i = 0; i < 4; ++i) changed[10 + i] = static_cast<std::uint8_t>(declared >> (8 * i));
    streams.push_back(changed);
  }
  for (std::size_t i = 0; i < streams.size(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    EXPECT_EQ(api_decode(streams[i]), program_decode(streams[i]));
  }
}

// zovik402 reads on behind the data chunk and codes what it finds there as
// samples under the header's count; the library stops at the end of the
// data, so it gives zovik402's stream for the file without those bytes.
TEST(SameBytes, BytesBehindTheDataAreNotSamples) {
  const bytes plain = mono8(test_tone(1000));
  bytes wave = plain;
  wave.insert(wave.end(), 700, 0x90);  // not counted by the header
  zovik_wave_info info{};
  const bytes samples = api_wave_samples(wave, &info);
  ASSERT_EQ(info.samples, 1000u);
  EXPECT_EQ(samples, wave_samples(plain));
  EXPECT_EQ(api_encode(samples, info.sample_rate, 64), program_encode(plain, 64));
  EXPECT_NE(program_encode(wave, 64), program_encode(plain, 64)) << "zovik402 codes the bytes behind the data";
}

}  // namespace
}  // namespace zovik::testing
