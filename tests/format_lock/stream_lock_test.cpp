// Whole streams through the built programs, pinned byte for byte: the files
// that zovik401 and zovik402 write for a fixed input at five window sizes, and
// the files they decode from them. Only the command lines are used, so the
// lock holds whatever the inside of the codec becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lock_digest.h"
#include "lock_signal.h"
#include "support/test_support.h"

namespace zovik::format_lock {
namespace {

using testing::bytes;
using testing::read_file;
using testing::run_program;
using testing::temp_dir;
using testing::write_file;

struct stream_lock {
  std::uint16_t n;
  std::size_t frames;
  std::uint32_t rate;
  bool stereo16;
  std::size_t zk7_size;
  std::uint64_t zk7_digest;  // FNV-1a 64 of the whole .zk7 file
  std::size_t wav_size;
  std::uint64_t wav_digest;  // of the whole decoded WAVE file
};

// Computed by tests/format_lock/reference_model.py ("lock-values"), an
// encoder and decoder of the format written on their own in Python. N = 256
// takes the fast transform and every other N the direct one. 96 and 255 are
// divisible by 3, so their tables hold exact halves, and 16000 frames are
// enough for a half truncated the other way to change their .zk7 files. 96
// reads 16-bit stereo at 96000 Hz, which the header stores as 30464. Every
// last block above N = 1 is partial.
constexpr stream_lock stream_locks[] = {
    {1, 16000, 8000, false, 15483, 0x8efec9c65c02865full, 16044, 0xeb1c3443383ec8b3ull},
    {37, 16000, 11025, false, 14928, 0x6af1016f8ffd9794ull, 16044, 0x434801350fc51ee6ull},
    {96, 16000, 96000, true, 14098, 0x38f2ddf689c1ad9cull, 16044, 0x6666848ecf6c58a7ull},
    {255, 16000, 22050, false, 14450, 0x45ce81b67fee1f20ull, 16044, 0x33ce4b7b772f8967ull},
    {256, 16000, 44100, false, 14403, 0x2b4ae04d7ba9c0f4ull, 16044, 0x30b1df470fe4456full},
};

std::string ws(std::uint16_t n) { return "-ws" + std::to_string(n); }

// The first byte at which two files differ (a size counts), or npos.
std::size_t first_difference(const bytes& a, const bytes& b) {
  const auto [at_a, at_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at_a == a.end() && at_b == b.end()) return std::string::npos;
  return std::size_t(at_a - a.begin());
}

// The header's sample count: 32 bits, little-endian, at byte 10.
std::size_t sample_count_of(const bytes& zk7) {
  std::size_t count = 0;
  for (int i = 13; i >= 10; --i) count = count << 8 | zk7[std::size_t(i)];
  return count;
}

class StreamLock : public ::testing::Test {
 protected:
  int run(const std::string& program, const std::vector<std::string>& args) {
    return run_program(testing::program_path(program), args, dir.path()).status;
  }
  temp_dir dir;
};

TEST_F(StreamLock, BothProgramsWriteAndDecodeThePinnedFiles) {
  for (const stream_lock& lock : stream_locks) {
    write_file(dir / "in.wav", lock_wave(lock.n, lock.frames, lock.rate, lock.stereo16));
    for (const std::string program : {"zovik401", "zovik402"}) {
      SCOPED_TRACE(program + " at N = " + std::to_string(lock.n));
      ASSERT_EQ(run(program, {"e", ws(lock.n), "in.wav", "out.zk7"}), 0);
      const bytes zk7 = read_file(dir / "out.zk7");
      EXPECT_EQ(zk7.size(), lock.zk7_size);
      EXPECT_EQ(digest_of(zk7), lock.zk7_digest);
      ASSERT_EQ(run(program, {"d", "out.zk7", "back.wav"}), 0);
      const bytes wav = read_file(dir / "back.wav");
      EXPECT_EQ(wav.size(), lock.wav_size);
      EXPECT_EQ(digest_of(wav), lock.wav_digest);
    }
  }
}

// A block that the input ends inside is completed with silence: sample 128,
// the fixed-point value 0. So the input cut anywhere codes exactly as the same
// input carried on with 128s to the end of that block; only the sample count
// in the header (bytes 10 to 13) tells them apart. Each cut leaves sound in
// the block before it where silence must go, so a block filled with anything
// else (the previous block's samples, say) shows.
TEST_F(StreamLock, ThePartialLastBlockIsCompletedWithSilence) {
  constexpr std::size_t frames = 16000;
  for (const std::uint16_t n : {3, 37, 96, 255, 256}) {
    SCOPED_TRACE("N = " + std::to_string(n));
    std::vector<int> samples = lock_signal(frames, n);
    ASSERT_NE(frames % n, 0u);
    write_file(dir / "cut.wav", testing::pcm_wave(samples, 8000, 1, 8));
    samples.resize((frames / n + 1) * n, 128);
    write_file(dir / "padded.wav", testing::pcm_wave(samples, 8000, 1, 8));
    ASSERT_EQ(run("zovik402", {"e", ws(n), "cut.wav", "cut.zk7"}), 0);
    ASSERT_EQ(run("zovik402", {"e", ws(n), "padded.wav", "padded.zk7"}), 0);
    bytes cut = read_file(dir / "cut.zk7");
    bytes padded = read_file(dir / "padded.zk7");
    ASSERT_GT(cut.size(), 18u);
    EXPECT_EQ(sample_count_of(cut), frames);
    EXPECT_EQ(sample_count_of(padded), samples.size());
    for (std::size_t i = 10; i < 14; ++i) cut[i] = padded[i] = 0;
    EXPECT_EQ(first_difference(cut, padded), std::string::npos)
        << "sizes " << cut.size() << " and " << padded.size();
  }
}

}  // namespace
}  // namespace zovik::format_lock
