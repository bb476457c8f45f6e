// Rates the header cannot hold, resampling, and scaling to full range.
#include <cmath>

#include "command_fixture.h"

namespace zovik::testing {
namespace {

std::uint32_t header_u32(const bytes& zk7, std::size_t at) {
  return zk7[at] | zk7[at + 1] << 8 | zk7[at + 2] << 16 | static_cast<std::uint32_t>(zk7[at + 3]) << 24;
}

// A 440 Hz tone of one second.
std::vector<int> tone(std::uint32_t rate) {
  std::vector<int> samples;
  for (std::uint32_t i = 0; i < rate; ++i)
    samples.push_back(static_cast<int>(std::lround(20000 * std::sin(2 * M_PI * 440 * i / rate))));
  return samples;
}

TEST_F(command_test, A96kHzFileIsRefusedWithAHintAndEncodedWithRate) {
  put("hifi.wav", pcm_wave(tone(96000), 96000, 1, 16));
  const run_result refused = zovik({"encode", "-q", "hifi.wav"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("zovik: hifi.wav: the sample rate of 96000 Hz is above the 65535 Hz"), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--rate"), std::string::npos);
  EXPECT_FALSE(exists("hifi.zk7"));

  const run_result run = zovik({"encode", "-q", "--rate", "16000", "hifi.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  const bytes zk7 = get("hifi.zk7");
  ASSERT_GE(zk7.size(), 18u);
  EXPECT_EQ(zk7[8] | zk7[9] << 8, 16000);
  EXPECT_EQ(header_u32(zk7, 10), 16000u);  // one second at the new rate
  EXPECT_EQ(zovik({"test", "hifi.zk7"}).status, 0);

  // The resampled tone comes back as well as the same tone recorded at
  // 16 kHz does, measured against that recording reduced to 8 bits.
  const bytes direct = pcm_wave(tone(16000), 16000, 1, 16);
  bytes reference;
  for (int s : tone(16000)) reference.push_back(static_cast<std::uint8_t>(s / 256 + 128));
  ASSERT_EQ(zovik({"decode", "-q", "-o", "resampled.wav", "hifi.zk7"}).status, 0);
  const double resampled_snr = snr_db(reference, wave_samples(get("resampled.wav")));
  const double direct_snr = snr_db(reference, wave_samples(zovik402_decode(zovik402_encode(direct, 256))));
  EXPECT_GT(resampled_snr, direct_snr - 3.0);
}

// A file that declares no rate at all has none to store, with or without
// --rate; the library refuses rate 0 as well.
TEST_F(command_test, AFileOfZeroHertzIsRefusedWithAMessage) {
  put("still.wav", pcm_wave(tone(8000), 0, 1, 16));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"encode", "-q", "still.wav"}, {"encode", "-q", "--rate", "8000", "still.wav"}}) {
    const run_result refused = zovik(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("zovik: still.wav: the input declares a sample rate of 0 Hz"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(exists("still.zk7"));
  }
}

// A quiet tone, 20 dB below full scale, comes back with the quality a
// full-scale one has once it is scaled to full range first.
TEST_F(command_test, NormalizeScalesQuietSoundToFullRange) {
  std::vector<int> quiet;
  std::vector<int> loud;
  for (int i = 0; i < 16000; ++i) {
    const double wave = std::sin(i * 0.031) * 0.7 + std::sin(i * 0.0047) * 0.3;
    quiet.push_back(static_cast<int>(std::lround(wave * 3276.7)));
    loud.push_back(static_cast<int>(std::lround(wave * 32767.0)));
  }
  std::filesystem::create_directory(dir() / "back");
  put("quiet.wav", pcm_wave(quiet, 8000, 1, 16));
  put("loud.wav", pcm_wave(loud, 8000, 1, 16));
  ASSERT_EQ(zovik({"encode", "-q", "--normalize", "quiet.wav"}).status, 0);
  ASSERT_EQ(zovik({"encode", "-q", "loud.wav"}).status, 0);
  ASSERT_EQ(zovik({"decode", "-q", "-d", "back", "quiet.zk7", "loud.zk7"}).status, 0);
  // The reference for both is the loud signal reduced to 8 bits.
  bytes reference;
  for (int s : loud) reference.push_back(static_cast<std::uint8_t>(s / 256 + 128));
  const double normalized_snr = snr_db(reference, wave_samples(get("back/quiet.wav")));
  const double full_snr = snr_db(reference, wave_samples(get("back/loud.wav")));
  EXPECT_NEAR(normalized_snr, full_snr, 1.0);
}

}  // namespace
}  // namespace zovik::testing
