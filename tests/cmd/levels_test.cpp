// Levels: quiet signals warned about, --normalize on a pipe, many channels
// averaged with a notice or one of them chosen, headerless input.
#include <cmath>
#include <cstring>

#include "command_fixture.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

// A square wave between +amplitude and -amplitude, in 16-bit samples.
std::vector<int> square(int amplitude, std::size_t count) {
  std::vector<int> samples;
  for (std::size_t i = 0; i < count; ++i) samples.push_back(i / 20 % 2 == 0 ? amplitude : -amplitude);
  return samples;
}

// A 16-bit sample a reaches the encoder as a / 256 + 128 (truncated), so
// the 8-bit peak P is a / 256 steps: 20 log10(P / 128) dBFS, and
// --normalize would gain 20 log10(32767 / a).
TEST_F(command_test, ASignalPeakingBelowMinus24DbfsIsWarnedAboutWithTheGainOfNormalize) {
  const struct {
    int amplitude;
    std::string warning;
  } cases[] = {
      {2304, ""},  // 9 steps: -23.1 dBFS
      {2048, "peaks at -24.1 dBFS, below -24 dBFS; --normalize would raise it by 24.1 dB"},  // 8 steps
      {1000, "peaks at -32.6 dBFS, below -24 dBFS; --normalize would raise it by 30.3 dB"},  // 3 steps
      {200, "is silence, every sample below one step; --normalize would raise it by 44.3 dB"},
      {0, ""},  // nothing to raise
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amplitude);
    put("tone.wav", pcm_wave(square(c.amplitude, 8000), 8000, 1, 16));
    const run_result run = zovik({"encode", "-q", "-f", "tone.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.warning.empty() ? "" : "zovik: tone.wav: quiet: the 8-bit signal " + c.warning + "\n");
    EXPECT_EQ(get("tone.zk7"), zovik402_encode(pcm_wave(square(c.amplitude, 8000), 8000, 1, 16), 256));
    const run_result normalized = zovik({"encode", "-q", "-f", "--normalize", "tone.wav"});
    EXPECT_EQ(normalized.status, 0);
    EXPECT_EQ(normalized.err, "");
  }
}

// A pipe is held in a temporary file, so it gives the bytes the file
// gives; 60 MB through a limit of 40 MB on the whole address space shows
// it is not held in memory.
TEST_F(command_test, NormalizeReadsAPipeThroughATemporaryFile) {
  std::vector<int> quiet;
  for (int i = 0; i < 16000; ++i) quiet.push_back(static_cast<int>(std::lround(std::sin(i * 0.031) * 2000)));
  put("quiet.wav", pcm_wave(quiet, 8000, 1, 16));
  ASSERT_EQ(zovik({"encode", "-q", "--normalize", "quiet.wav"}).status, 0);
  const run_result piped = shell("cat quiet.wav | $ZOVIK encode -q --normalize - >piped.zk7");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(get("piped.zk7"), get("quiet.zk7"));
  const bytes wave = get("quiet.wav");
  put("quiet.raw", bytes(wave.begin() + 44, wave.end()));
  const run_result raw = shell("cat quiet.raw | $ZOVIK encode -q --normalize --raw 8000,s16le,1 - >raw.zk7");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(get("raw.zk7"), get("quiet.zk7"));

  if (sanitized_build) GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
  put("long.wav", pcm_wave(test_signal(30000000, 3000), 48000, 1, 16));
  const run_result held =
      shell("cat long.wav | (ulimit -v 40000; \"$ZOVIK\" encode -q --normalize - >long.zk7)");
  EXPECT_EQ(held.status, 0) << held.err;
}

// Interleaved frames of `channels` channels, all silent but `voiced`
// (counted from 1), which holds `signal`.
std::vector<int> one_voiced_channel(const std::vector<int>& signal, unsigned channels, unsigned voiced, int silence) {
  std::vector<int> frames;
  for (int s : signal)
    for (unsigned c = 1; c <= channels; ++c) frames.push_back(c == voiced ? s : silence);
  return frames;
}

TEST_F(command_test, ChannelEncodesOneChannelAloneAndMoreThanTwoAreAveragedWithANotice) {
  const std::vector<int> words = test_signal(4000);
  std::vector<int> bytes_signal;
  for (int s : words) bytes_signal.push_back(s / 256 + 128);
  for (const unsigned bits : {8u, 16u}) {
    SCOPED_TRACE(bits);
    const std::vector<int>& signal = bits == 8 ? bytes_signal : words;
    const int silence = bits == 8 ? 128 : 0;
    put("six.wav", pcm_wave(one_voiced_channel(signal, 6, 3, silence), 8000, 6, bits));
    const run_result picked = zovik({"encode", "-q", "-f", "--channel", "3", "six.wav"});
    EXPECT_EQ(picked.status, 0);
    EXPECT_EQ(picked.err, "");
    EXPECT_EQ(get("six.zk7"), zovik402_encode(pcm_wave(signal, 8000, 1, bits), 256));

    const run_result averaged = zovik({"encode", "-q", "-f", "six.wav"});
    EXPECT_EQ(averaged.status, 0);
    EXPECT_EQ(averaged.err, "zovik: six.wav: 6 channels averaged into one (--channel N encodes channel N alone)\n");

    put("two.wav", pcm_wave(one_voiced_channel(signal, 2, 2, silence), 8000, 2, bits));
    const run_result stereo = zovik({"encode", "-q", "-f", "two.wav"});
    EXPECT_EQ(stereo.err, "");
    EXPECT_EQ(get("two.zk7"), zovik402_encode(get("two.wav"), 256));
    ASSERT_EQ(zovik({"encode", "-q", "-f", "--channel", "2", "two.wav"}).status, 0);
    EXPECT_EQ(get("two.zk7"), zovik402_encode(pcm_wave(signal, 8000, 1, bits), 256));
  }
  std::filesystem::remove(dir() / "six.zk7");
  const run_result beyond = zovik({"encode", "-q", "--channel", "7", "six.wav"});
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.err, "zovik: six.wav: --channel 7 asks for a channel the file does not have (it has 6 channels)\n");
  EXPECT_FALSE(exists("six.zk7"));
  EXPECT_EQ(zovik({"encode", "-q", "--channel", "0", "six.wav"}).status, 2);
}

void append_word(bytes& out, std::uint32_t value, unsigned size, bool big_endian) {
  for (unsigned i = 0; i < size; ++i) {
    const unsigned shift = 8 * (big_endian ? size - 1 - i : i);
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// The same 16-bit signal as headerless samples in each layout gives the
// bytes the WAVE file gives: every layout holds those values exactly (a
// float s / 32768 is s again on the 16-bit scale; 24 and 32 bits carry
// them in their top 16 bits).
TEST_F(command_test, RawSamplesInEachLayoutEncodeAsTheWaveFileOfTheirValues) {
  const std::vector<int> stereo = test_signal(6000);
  const bytes expected = zovik402_encode(pcm_wave(stereo, 8000, 2, 16), 256);
  const struct {
    std::string format;
    unsigned size;
    bool big_endian;
    std::uint32_t (*value)(int);
  } layouts[] = {
      {"s16le", 2, false, [](int s) { return static_cast<std::uint32_t>(s); }},
      {"s16be", 2, true, [](int s) { return static_cast<std::uint32_t>(s); }},
      {"s24le", 3, false, [](int s) { return static_cast<std::uint32_t>(s) << 8; }},
      {"s32be", 4, true, [](int s) { return static_cast<std::uint32_t>(s) << 16; }},
      {"f32le", 4, false,
       [](int s) {
         const float f = static_cast<float>(s) / 32768.0f;
         std::uint32_t bits = 0;
         std::memcpy(&bits, &f, sizeof bits);
         return bits;
       }},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.format);
    bytes raw;
    for (int s : stereo) append_word(raw, layout.value(s), layout.size, layout.big_endian);
    put("in.raw", raw);
    const run_result run = zovik({"encode", "-q", "-f", "--raw", "8000," + layout.format + ",2", "in.raw"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(get("in.zk7"), expected);
    const run_result piped = shell("cat in.raw | $ZOVIK encode -q --raw 8000," + layout.format + ",2 - >piped.zk7");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(get("piped.zk7"), expected);
  }
  bytes unsigned_bytes;
  for (int s : stereo) unsigned_bytes.push_back(static_cast<std::uint8_t>(s / 256 + 128));
  put("bytes.raw", unsigned_bytes);
  ASSERT_EQ(zovik({"encode", "-q", "--raw", "11025,u8,1", "bytes.raw"}).status, 0);
  std::vector<int> as_ints(unsigned_bytes.begin(), unsigned_bytes.end());
  EXPECT_EQ(get("bytes.zk7"), zovik402_encode(pcm_wave(as_ints, 11025, 1, 8), 256));
}

}  // namespace
}  // namespace zovik::testing
