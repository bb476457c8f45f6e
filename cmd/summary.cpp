/*
 * Counts the results by status and joins the counts into one closing line, or gives nothing for
 * fewer than two files or a run with nothing to tell.
 */
#include "cmd/summary.h"

#include <algorithm>

namespace zovik::command {

std::optional<std::string> run_summary(const std::vector<file_result>& results, const std::string& converted,
                                       bool quiet) {
  const auto count = [&](file_status status) {
    return static_cast<std::size_t>(std::count_if(results.begin(), results.end(),
                                                  [&](const file_result& result) { return result.status == status; }));
  };
  const std::size_t ended_early = count(file_status::ended_early);
  const std::size_t skipped = count(file_status::skipped);
  const std::size_t failed = count(file_status::failed);
  // Quiet takes the skipped files out of this sum only: 3 files with 1 skipped give no line, but
  // if another failed, the line names the skipped one too.
  if (results.size() < 2 || ended_early + failed + (quiet ? 0 : skipped) == 0) return std::nullopt;
  std::string text = std::to_string(results.size()) + " files: " + std::to_string(count(file_status::converted)) + " " +
                     converted;
  if (ended_early > 0) text += ", " + std::to_string(ended_early) + " ended early";
  if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped";
  if (failed > 0) text += ", " + std::to_string(failed) + " failed";
  return text;
}

}  // namespace zovik::command
