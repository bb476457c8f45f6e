// One file of a batch: left out when its directory could not be made or,
// with --skip-existing, when its output exists; otherwise converted, and
// timed.
#pragma once

#include <string>

#include "cmd/file_result.h"
#include "cmd/jobs.h"

namespace zovik::command {

// An output that exists as a file, as -f would replace and a run without
// it refuses (a device such as /dev/null is written, not skipped).
bool output_exists(const std::string& output);

// Sets every field of `result`, status included, unless the outcome is a
// full disk to try again. `unreachable` is why the output's directory is
// missing (reported already), empty when it is there.
job_outcome run_batch_file(const settings& how, const std::string& input, const std::string& output,
                           const std::string& unreachable, reporter& report, full_disk on_full,
                           file_result& result) noexcept;

}  // namespace zovik::command
