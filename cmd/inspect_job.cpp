// Showing what a .zk7 header declares and checking that the stream holds
// every block it declares.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "cmd/conversion_error.h"
#include "cmd/info_json.h"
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

// The seconds of sound in the blocks a stream holds whole: all its samples
// when it is complete, else those of its whole blocks.
std::optional<double> seconds_held(const stream_report& found) {
  if (found.info.sample_rate == 0) return std::nullopt;
  const std::uint64_t samples =
      found.complete ? found.info.samples
                     : std::min<std::uint64_t>(found.blocks * found.info.window_size, found.info.samples);
  return static_cast<double>(samples) / found.info.sample_rate;
}

// The bit rate of the blocks held whole, so that a cut stream shows the
// rate it was coded at, not its bytes spread over the length it declares.
// The bytes of a cut stream include the start of the block it was cut in.
std::optional<double> bit_rate(const stream_report& found) {
  const std::optional<double> seconds = seconds_held(found);
  if (!seconds || *seconds == 0) return std::nullopt;
  return 8.0 * static_cast<double>(found.size - ZOVIK_HEADER_SIZE) / *seconds;
}

// h:mm:ss.mmm, rounded to the nearest millisecond, halves up.
std::string duration_text(const zovik_info& info) {
  if (info.sample_rate == 0) return "unknown (rate 0)";
  const std::uint64_t ms = (std::uint64_t{info.samples} * 1000 + info.sample_rate / 2) / info.sample_rate;
  char text[64];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u.%03u", ms / 3600000, static_cast<unsigned>(ms / 60000 % 60),
                static_cast<unsigned>(ms / 1000 % 60), static_cast<unsigned>(ms % 1000));
  return text;
}

std::string bit_rate_text(const stream_report& found) {
  const std::optional<double> rate = bit_rate(found);
  if (!rate) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f kbit/s", *rate / 1000.0);
  return text;
}

void print_info(const std::string& input, const stream_report& found) {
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
}

stream_summary summary_of(const std::string& input, const stream_report& found) {
  stream_summary summary;
  summary.file = input;
  summary.sample_rate = found.info.sample_rate;
  summary.samples = found.info.samples;
  if (found.info.sample_rate != 0) summary.duration = static_cast<double>(found.info.samples) / found.info.sample_rate;
  summary.window_size = found.info.window_size;
  summary.complete = found.complete;
  summary.blocks = found.complete ? declared_blocks(found.info) : found.blocks;
  summary.declared_blocks = declared_blocks(found.info);
  summary.bytes = found.size;
  summary.bit_rate = bit_rate(found);
  return summary;
}

}  // namespace

bool show_info(const std::string& input, const settings& how, reporter& report) noexcept {
  return job_outcome::succeeded == run_reported(input, report, [&] {
    if (!how.json) {
      print_info(input, examine(input));
      std::fflush(stdout);
      return;
    }
    // A script reading the lines finds every file, the failed ones with
    // the reason that also goes to standard error.
    try {
      std::fputs(json_line(summary_of(input, examine(input))).c_str(), stdout);
    } catch (const std::exception& failure) {
      std::fputs(json_error_line(input, failure.what()).c_str(), stdout);
      std::fflush(stdout);
      throw;
    }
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
