// Files cut short at every byte offset, run through the program: each cut
// has one defined outcome, with its exact message and status, and the file
// given as input is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t rate = 8000;
constexpr std::size_t zk7_header_size = 18;
constexpr std::size_t wave_header_size = 44;

// A tone whose loudness changes, so that every block codes differently.
std::vector<int> tone(std::size_t count, int amplitude, int centre) {
  std::vector<int> samples;
  for (std::size_t i = 0; i < count; ++i)
    samples.push_back(centre + static_cast<int>(std::lround(amplitude * std::sin(i * 0.09) * std::cos(i * 0.013))));
  return samples;
}

bytes prefix(const bytes& content, std::size_t size) { return bytes(content.begin(), content.begin() + size); }

class CutFiles : public ::testing::Test {
 protected:
  run_result run(const std::vector<std::string>& args) { return run_program(program_path("zovik402"), args, dir.path()); }
  temp_dir dir;
};

// ---- .zk7 streams ----------------------------------------------------------

struct stream_case {
  const char* name;
  std::uint16_t window;
  std::size_t samples;
};

void PrintTo(const stream_case& c, std::ostream* os) { *os << c.name; }

class CutStream : public CutFiles, public ::testing::WithParamInterface<stream_case> {};

// A stream cut at byte k keeps exactly the blocks whose bits all lie before
// byte k: the block whose reading runs past the cut is dropped, and silence
// (128) fills the output up to the header's sample count. Where each block
// ends comes from the encoder, not the decoder: encoding only the samples of
// blocks 0..b gives the same first b + 1 blocks, flushed, so its size is the
// least cut that keeps block b.
TEST_P(CutStream, KeepsTheBlocksBeforeTheCutAndPadsWithSilence) {
  const stream_case& c = GetParam();
  const std::vector<int> values = tone(c.samples, 100, 128);
  const bytes samples(values.begin(), values.end());
  const bytes zk7 = run_encode(mono8(samples), c.window).output;
  const bytes whole = wave_samples(run_decode(zk7).output);
  ASSERT_EQ(whole.size(), c.samples);

  std::vector<std::size_t> least_cut_keeping;  // by block
  for (std::size_t end = c.window;; end += c.window) {
    least_cut_keeping.push_back(run_encode(mono8(prefix(samples, std::min(end, c.samples))), c.window).output.size());
    if (end >= c.samples) break;
  }
  ASSERT_EQ(least_cut_keeping.back(), zk7.size());
  ASSERT_GT(least_cut_keeping.size(), 3u);

  for (std::size_t cut = 0; cut <= zk7.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(zk7.size()));
    const bytes given = prefix(zk7, cut);
    write_file(dir / "cut.zk7", given);
    const run_result result = run({"d", "cut", "out"});
    EXPECT_EQ(read_file(dir / "cut.zk7"), given);
    if (cut < zk7_header_size) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "Error reading .zk7 header.\n");
      EXPECT_FALSE(fs::exists(dir / "out.wav"));
      continue;
    }
    const auto blocks = static_cast<std::size_t>(
        std::count_if(least_cut_keeping.begin(), least_cut_keeping.end(), [cut](std::size_t least) { return least <= cut; }));
    const std::size_t kept = std::min(c.samples, blocks * c.window);
    std::vector<int> expected(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept));
    expected.resize(c.samples, 128);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(dir / "out.wav"), pcm_wave(expected, rate, 1, 8));
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, CutStream,
                         ::testing::Values(stream_case{"FastTransform", 256, 1100},
                                           stream_case{"DirectTransform", 37, 400},
                                           stream_case{"SmallestWindow", 1, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- WAVE files ------------------------------------------------------------

struct wave_case {
  const char* name;
  unsigned channels;
  unsigned bits;
  std::size_t frames;
  std::uint16_t window;
};

void PrintTo(const wave_case& c, std::ostream* os) { *os << c.name; }

class CutWave : public CutFiles, public ::testing::WithParamInterface<wave_case> {};

// A WAVE file cut inside its 44-byte header is refused, and no output
// appears. Cut anywhere in the samples, it is encoded as far as whole frames
// go (a frame cut in two is lost), and the stream header declares the frames
// that were really there: the result is exactly the encoding of a whole file
// holding the frames before the cut.
TEST_P(CutWave, RefusesACutHeaderAndEncodesTheWholeFramesBeforeACut) {
  const wave_case& c = GetParam();
  const int amplitude = c.bits <= 8 ? 100 : 30000;
  const int centre = c.bits <= 8 ? 128 : 0;
  const std::vector<int> values = tone(c.frames * c.channels, amplitude, centre);
  const bytes wave = pcm_wave(values, rate, c.channels, c.bits);
  const std::size_t frame_size = c.channels * (c.bits <= 8 ? 1 : 2);
  const std::string window = "-ws" + std::to_string(c.window);

  for (std::size_t cut = 0; cut <= wave.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(wave.size()));
    const bytes given = prefix(wave, cut);
    write_file(dir / "cut.wav", given);
    const run_result result = run({"e", window, "cut", "out"});
    EXPECT_EQ(read_file(dir / "cut.wav"), given);
    if (cut < wave_header_size) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "Bad .wav header => exiting.\n");
      EXPECT_FALSE(fs::exists(dir / "out.zk7"));
      continue;
    }
    const std::size_t frames = (cut - wave_header_size) / frame_size;
    const std::vector<int> read(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(frames * c.channels));
    const bytes expected = run_encode(pcm_wave(read, rate, c.channels, c.bits), c.window).output;
    ASSERT_GE(expected.size(), zk7_header_size);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(dir / "out.zk7"), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutWave,
                         ::testing::Values(wave_case{"Mono8", 1, 8, 250, 64}, wave_case{"Stereo16", 2, 16, 60, 256},
                                           wave_case{"Mono12", 1, 12, 100, 7}, wave_case{"Stereo8", 2, 8, 90, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zovik::testing
