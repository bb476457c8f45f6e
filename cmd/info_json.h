// What `zovik info --json` prints: one JSON object per file, on a line of
// its own, so that a script reads the output line by line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zovik::command {

struct stream_summary {
  std::string file;
  unsigned sample_rate = 0;
  std::uint32_t samples = 0;
  std::optional<double> duration;  // seconds; none at a rate of 0
  unsigned window_size = 0;
  bool complete = false;
  std::uint64_t blocks = 0;  // whole blocks the stream holds
  std::uint64_t declared_blocks = 0;
  std::uint64_t bytes = 0;
  std::optional<double> bit_rate;  // bits per second of the blocks held whole
};

// {"file": ..., "rate": ..., ...} and a newline. Bytes of the name that are
// not UTF-8 become U+FFFD, since JSON text is Unicode.
std::string json_line(const stream_summary& summary);
// {"file": ..., "error": ...} and a newline, for a file that could not be read.
std::string json_error_line(const std::string& file, const std::string& error);

}  // namespace zovik::command
