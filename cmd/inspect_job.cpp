// Showing what a .zk7 header declares and checking that the stream holds
// every block it declares.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "cmd/conversion_error.h"
#include "cmd/input_stream.h"
#include "cmd/jobs.h"
#include "cmd/shown_name.h"
#include "lib/zovik.h"

namespace zovik::command {

namespace {

std::uint64_t declared_blocks(const zovik_info& info) {
  return (std::uint64_t{info.samples} + info.window_size - 1) / info.window_size;
}

struct stream_report {
  zovik_info info{};
  bool complete = false;
  std::uint64_t blocks = 0;
  std::size_t size = 0;
};

extern "C" int ignore_samples(void*, const unsigned char*, size_t) { return 0; }

using decoder_pointer = std::unique_ptr<zovik_decoder, decltype(&zovik_decoder_destroy)>;

// The stream is read in pieces through a decoder, which is the one exact
// way to find where its blocks end; nothing of it is held whole, so a pipe
// costs no more than a file, and a file that shrinks meanwhile only ends
// sooner.
stream_report examine(const std::string& input) {
  input_stream in(input);
  std::vector<std::uint8_t> piece(1 << 16);
  const std::size_t got = in.read(piece.data(), ZOVIK_HEADER_SIZE);
  stream_report found;
  if (const int status = zovik_read_info(piece.data(), got, &found.info); status != ZOVIK_OK)
    throw conversion_error(header_problem(status));
  int status = ZOVIK_OK;
  const decoder_pointer decoder(zovik_decoder_create(ignore_samples, nullptr, &status), zovik_decoder_destroy);
  if (!decoder) throw conversion_error(zovik_strerror(status));
  const auto check = [](int fed) {
    if (fed != ZOVIK_OK) throw conversion_error(zovik_strerror(fed));
  };
  check(zovik_decoder_feed(decoder.get(), piece.data(), got));
  found.size = got;
  for (std::size_t more; (more = in.read(piece.data(), piece.size())) > 0; found.size += more)
    check(zovik_decoder_feed(decoder.get(), piece.data(), more));
  check(zovik_decoder_finish(decoder.get()));
  const int checked = zovik_decoder_result(decoder.get(), nullptr, &found.blocks);
  if (checked < 0) throw conversion_error(zovik_strerror(checked));
  found.complete = checked == ZOVIK_OK;
  return found;
}

std::string duration_text(const zovik_info& info) {
  if (info.sample_rate == 0) return "unknown (rate 0)";
  const double seconds = static_cast<double>(info.samples) / info.sample_rate;
  char text[64];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string bit_rate_text(const stream_report& found) {
  if (found.info.sample_rate == 0 || found.info.samples == 0) return "-";
  const double seconds = static_cast<double>(found.info.samples) / found.info.sample_rate;
  const double bits = 8.0 * static_cast<double>(found.size - ZOVIK_HEADER_SIZE);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f kbit/s", bits / seconds / 1000.0);
  return text;
}

}  // namespace

bool show_info(const std::string& input, reporter& report) noexcept {
  return job_outcome::succeeded == run_reported(input, report, [&] {
    const stream_report found = examine(input);
    const std::uint64_t expected = declared_blocks(found.info);
    std::printf("%s:\n", shown_name(display_name(input), stdout).c_str());
    std::printf("  sample rate: %u Hz\n", found.info.sample_rate);
    std::printf("  samples:     %" PRIu32 "\n", found.info.samples);
    std::printf("  duration:    %s\n", duration_text(found.info).c_str());
    std::printf("  window size: %u\n", found.info.window_size);
    std::printf("  bit rate:    %s\n", bit_rate_text(found).c_str());
    if (found.complete)
      std::printf("  complete:    yes (%" PRIu64 " blocks)\n", expected);
    else
      std::printf("  complete:    no (%" PRIu64 " of %" PRIu64 " blocks)\n", found.blocks, expected);
    std::fflush(stdout);
  });
}

bool test_file(const std::string& input, const settings& how, reporter& report) noexcept {
  return job_outcome::succeeded == run_reported(input, report, [&] {
    const stream_report found = examine(input);
    if (!found.complete)
      throw conversion_error("the stream ends early: " + std::to_string(found.blocks) + " of " +
                             std::to_string(declared_blocks(found.info)) + " blocks");
    if (!how.quiet) {
      std::printf("%s: ok\n", shown_name(display_name(input), stdout).c_str());
      std::fflush(stdout);
    }
  });
}

}  // namespace zovik::command
