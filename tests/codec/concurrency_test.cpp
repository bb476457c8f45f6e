// Encoders and decoders share nothing: several of each at once, on their own
// threads, write exactly what the programs write for the same input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec_harness.h"
#include "common/byte_stream.h"
#include "support/test_support.h"

namespace zovik::testing {
namespace {

bytes encoded(const bytes& wave, std::uint16_t window) {
  memory_source in(wave.data(), wave.size());
  memory_sink out;
  no_progress quiet;
  if (encode(in, out, window, quiet).status != codec_status::ok) return {};
  return out.bytes();
}

bytes decoded(const bytes& zk7) {
  memory_source in(zk7.data(), zk7.size());
  memory_sink out;
  no_progress quiet;
  if (decode(in, out, quiet).status != codec_status::ok) return {};
  return out.bytes();
}

// What zovik402 writes for `wave` with window size `window`, and what it
// decodes that back to.
struct program_files {
  bytes zk7;
  bytes wav;
};

program_files program_output(const bytes& wave, std::uint16_t window) {
  temp_dir dir;
  write_file(dir / "in.wav", wave);
  const auto program = program_path("zovik402");
  const std::string option = "-ws" + std::to_string(window);
  EXPECT_EQ(run_program(program, {"e", option, "in.wav", "in.zk7"}, dir.path()).status, 0);
  EXPECT_EQ(run_program(program, {"d", "in.zk7", "out.wav"}, dir.path()).status, 0);
  return {read_file(dir / "in.zk7"), read_file(dir / "out.wav")};
}

TEST(Concurrency, EncodersAndDecodersOnThreadsWriteWhatTheProgramsWrite) {
  // Both transform kinds (the fast one at 256, the direct one elsewhere),
  // each run twice at once, with enough blocks for several batches.
  struct job {
    bytes wave;
    std::uint16_t window;
    program_files expected;
    bytes zk7, wav;
  };
  std::vector<job> jobs;
  for (const std::uint16_t window : {256, 256, 37, 37}) {
    const bytes wave = mono8(window == 256 ? test_tone(40000) : test_noise(9000, window));
    jobs.push_back({wave, window, program_output(wave, window), {}, {}});
  }
  ASSERT_FALSE(jobs[0].expected.zk7.empty());

  std::vector<std::thread> threads;
  for (job& j : jobs) threads.emplace_back([&j] { j.zk7 = encoded(j.wave, j.window); });
  for (auto& t : threads) t.join();
  threads.clear();
  for (job& j : jobs) threads.emplace_back([&j] { j.wav = decoded(j.expected.zk7); });
  for (auto& t : threads) t.join();

  for (const job& j : jobs) {
    EXPECT_EQ(j.zk7, j.expected.zk7) << "window " << j.window;
    EXPECT_EQ(j.wav, j.expected.wav) << "window " << j.window;
  }
}

TEST(Concurrency, EncodingAndDecodingAtOnceDoNotDisturbEachOther) {
  // Encoders and decoders of different window sizes interleaved, all started
  // together, against the same work done one at a time.
  const bytes wave = mono8(test_tone(20000));
  const std::vector<std::uint16_t> windows = {256, 1, 96, 255, 256, 128};
  std::vector<bytes> streams, samples;
  for (auto window : windows) {
    streams.push_back(encoded(wave, window));
    samples.push_back(decoded(streams.back()));
    ASSERT_FALSE(samples.back().empty()) << window;
  }

  std::vector<bytes> streams_again(windows.size()), samples_again(windows.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    threads.emplace_back([&, i] { streams_again[i] = encoded(wave, windows[i]); });
    threads.emplace_back([&, i] { samples_again[i] = decoded(streams[i]); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(streams_again, streams);
  EXPECT_EQ(samples_again, samples);
}

}  // namespace
}  // namespace zovik::testing
