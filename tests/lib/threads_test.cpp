// Handles share nothing: many encoders and decoders on many threads at once
// write what the programs write.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

// The expected bytes are made one job at a time before any thread starts, so only library calls
// overlap. Eight jobs with three threads each put 24 handles or calls in flight together.
TEST(Threads, ManyEncodersAndDecodersAtOnceGiveTheProgramsBytes) {
  const unsigned windows[] = {256, 1, 37, 255, 256, 96, 128, 256};
  struct job {
    bytes wave, samples, expected_zk7, expected_samples;
    unsigned window;
    bytes zk7, decoded, decoded_in_pieces;
  };
  std::vector<job> jobs;
  for (unsigned i = 0; i < std::size(windows); ++i) {
    job j;
    // Odd jobs get noise and even ones a tone, each of its own length: job 1 is 4100 noise samples
    // at window 1, job 2 is 13000 tone samples at window 37.
    j.wave = mono8(i % 2 ? test_noise(4000 + 100 * i, i) : test_tone(12000 + 500 * i));
    j.window = windows[i];
    j.samples = api_wave_samples(j.wave);
    j.expected_zk7 = program_encode(j.wave, j.window);
    j.expected_samples = program_decode(j.expected_zk7);
    jobs.push_back(std::move(j));
  }

  std::vector<std::thread> threads;
  // Each thread holds a reference into `jobs`, so the vector must not grow from here on. No lock
  // is needed: each thread writes a member of its own, and both decodes only read expected_zk7,
  // which was ready beforehand, rather than wait for the encoder's zk7.
  for (job& j : jobs) {
    // Pieces of 1000 samples end inside blocks: at window 256 the first one fills three blocks and
    // leaves 232 samples over.
    threads.emplace_back([&j] { j.zk7 = encode_in_pieces(j.samples, 8000, j.window, {1000}); });
    threads.emplace_back([&j] { j.decoded = api_decode(j.expected_zk7); });
    threads.emplace_back([&j] { j.decoded_in_pieces = decode_in_pieces(j.expected_zk7, {333}); });
  }
  // The results may be read only after the joins, and destroying a thread that was not joined
  // would end the program.
  for (auto& t : threads) t.join();

  for (const job& j : jobs) {
    SCOPED_TRACE("window " + std::to_string(j.window));
    EXPECT_EQ(j.zk7, j.expected_zk7);
    EXPECT_EQ(j.decoded, j.expected_samples);
    EXPECT_EQ(j.decoded_in_pieces, j.expected_samples);
  }
}

// Tuned encoders share nothing either: on threads at once each writes the
// stream it writes alone.
TEST(Threads, ManyTunedEncodersAtOnceWriteWhatEachWritesAlone) {
  const zovik_tuning tunings[] = {{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL},
                                  {4, 0, 0, ZOVIK_TUNE_PERCEPTUAL},
                                  {ZOVIK_LAMBDA_HISTORICAL_SIZE, 100, 0, ZOVIK_TUNE_PERCEPTUAL},
                                  {8, 256, 0, ZOVIK_TUNE_SNR},
                                  {1, 37, 0, ZOVIK_TUNE_SNR},
                                  {ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL}};
  struct job {
    bytes samples, alone, together;
    zovik_tuning tuning;
  };
  std::vector<job> jobs;
  for (unsigned i = 0; i < std::size(tunings); ++i) {
    job j;
    j.samples = voiced(20000 + 3000 * i);
    j.tuning = tunings[i];
    jobs.push_back(std::move(j));
  }
  const auto encode = [](const job& j) {
    unsigned char* zk7 = nullptr;
    size_t size = 0;
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(zovik_encode_tuned(j.samples.data(), j.samples.size(), 8000, &j.tuning, &zk7, &size), ZOVIK_OK);
    bytes stream(zk7, zk7 + size);
    zovik_free(zk7);
    return stream;
  };
  // The reference streams are finished on this thread before any other starts.
  for (job& j : jobs) j.alone = encode(j);
  std::vector<std::thread> threads;
  for (job& j : jobs) threads.emplace_back([&j, &encode] { j.together = encode(j); });
  for (auto& t : threads) t.join();
  for (const job& j : jobs) EXPECT_EQ(j.together, j.alone);
}

}  // namespace
}  // namespace zovik::testing
