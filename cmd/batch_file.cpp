/*
 * Settles one file in a fixed order: an unreachable directory fails it, an existing output may
 * skip it, and only then is it converted and timed.
 */
#include "cmd/batch_file.h"

#include <sys/stat.h>

#include <chrono>

namespace zovik::command {

// stat follows links, so a link to a regular file counts and a dangling one does not; "-" never
// does, even beside a file of that name.
bool output_exists(const std::string& output) {
  struct stat found;
  return output != "-" && stat(output.c_str(), &found) == 0 && S_ISREG(found.st_mode);
}

job_outcome run_batch_file(const settings& how, const std::string& input, const std::string& output,
                           const std::string& unreachable, reporter& report, full_disk on_full,
                           file_result& result) noexcept {
  result = file_result{};
  if (!unreachable.empty()) {
    result.error = unreachable;
    return job_outcome::failed;
  }
  if (how.skip_existing && output_exists(output)) {
    result.status = file_status::skipped;
    return job_outcome::succeeded;
  }
  const auto started = std::chrono::steady_clock::now();
  const job_outcome outcome = how.what == action::encode
                                  ? encode_file(input, output, how, report, on_full, result)
                                  : decode_file(input, output, how, report, on_full, result);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (outcome != job_outcome::succeeded) {
    // A failed file keeps no warning; on success a warning is what makes the status ended_early.
    result.warning.clear();
    return outcome;
  }
  result.status = result.warning.empty() ? file_status::converted : file_status::ended_early;
  return outcome;
}

}  // namespace zovik::command
