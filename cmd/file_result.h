// What became of one file of a batch, for the summary, the report and the
// checksum record.
#pragma once

#include <cstdint>
#include <string>

namespace zovik::command {

enum class file_status {
  converted,
  ended_early,  // decoded, with silence for what the stream did not hold
  skipped,      // its output existed already (--skip-existing)
  failed,
};

struct file_result {
  file_status status = file_status::failed;
  std::uint64_t samples = 0;  // in the output
  std::uint32_t rate = 0;     // of the output
  std::uint64_t bytes = 0;    // of the output
  double seconds = 0;         // that the conversion took
  std::string digest;         // of the output, when a checksum record is kept
  std::string warning;        // why a converted file is not what was hoped for
  std::string error;          // why it failed
};

// A result that says no more than its status.
inline file_result result_of(file_status status) {
  file_result result;
  result.status = status;
  return result;
}

}  // namespace zovik::command
