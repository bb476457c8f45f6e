// The record of a run for scripts (--report FILE): one JSON object per line
// for each file, added as the file finishes, so that a run that is
// interrupted leaves a line, whole, for every file it finished and nothing
// for the rest. An existing report is added to. Each object has the same
// keys: input, output, status (encoded, decoded, ended_early, skipped,
// failed), samples, duration (seconds of sound), bytes (of the output),
// seconds (that the file took), warning and error; a value not known is
// null. Names that are not UTF-8 have each bad byte replaced by U+FFFD.
#pragma once

#include <mutex>
#include <string>

#include "cmd/appending_file.h"
#include "cmd/file_result.h"
#include "cmd/settings.h"

namespace zovik::command {

class run_report {
 public:
  // Opens the report, "-" for standard output. Throws conversion_error.
  explicit run_report(const std::string& name) : file_(name) {}

  // Any job may call it. Throws conversion_error naming the report.
  void add(action what, const std::string& input, const std::string& output, const file_result& result);

 private:
  appending_file file_;
  std::mutex mutex_;
};

// The line `add` writes, newline included.
std::string report_line(action what, const std::string& input, const std::string& output, const file_result& result);

}  // namespace zovik::command
