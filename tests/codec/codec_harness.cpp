#include "codec_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "frontend/codec_texts.h"
#include "frontend/progress_display.h"

namespace zovik::testing {

namespace {

// Runs `stage` (in, out, progress) -> the codec's status and window size,
// with the texts the programs show for it.
template <typename Stage>
codec_run run_stage(const bytes& input, const char* heading, Stage stage) {
  std::FILE* in = stream_with(input);
  std::FILE* out = std::tmpfile();
  codec_run run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  progress_display progress(heading);
  const auto [status, window] = stage(in, out, progress);
  report_codec_failure(status, window);
  run.result = status == codec_status::ok ? 1 : 0;
  std::fflush(stdout);
  std::fflush(stderr);
  run.out = ::testing::internal::GetCapturedStdout();
  run.err = ::testing::internal::GetCapturedStderr();
  run.output = stream_content(out);
  std::fclose(in);
  std::fclose(out);
  return run;
}

}  // namespace

codec_run run_encode(const bytes& wave, std::uint16_t window) {
  return run_stage(wave, "Samples processed:\n", [window](std::FILE* in, std::FILE* out, progress_listener& progress) {
    return std::pair{encode(in, out, window, progress).status, window};
  });
}

codec_run run_decode(const bytes& zk7) {
  return run_stage(zk7, "Samples generated:\n", [](std::FILE* in, std::FILE* out, progress_listener& progress) {
    const decode_outcome outcome = decode(in, out, progress);
    return std::pair{outcome.status, outcome.window_size};
  });
}

bytes zk7_header(std::uint16_t rate, std::uint32_t count, std::uint16_t window, std::uint16_t reserved_a,
                 std::uint16_t reserved_b) {
  bytes header = {'K', 'V', 'T', 'z', 'k', '7'};
  auto put = [&header](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(reserved_a, 2);
  put(rate, 2);
  put(count, 4);
  put(window, 2);
  put(reserved_b, 2);
  return header;
}

bytes mono8(const bytes& samples) {
  return pcm_wave(std::vector<int>(samples.begin(), samples.end()), 8000, 1, 8);
}

bytes test_tone(std::size_t count) {
  bytes samples;
  for (std::size_t i = 0; i < count; ++i)
    samples.push_back(static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(i * 0.05) * std::cos(i * 0.0031))));
  return samples;
}

bytes test_noise(std::size_t count, std::uint32_t seed) {
  bytes samples;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    samples.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  return samples;
}

std::string progress_text(const std::string& title, const std::vector<long>& shown, long last) {
  std::string text = title;
  for (long count : shown) text += std::to_string(count) + "\r";
  return text + std::to_string(last) + "\n";
}

}  // namespace zovik::testing
