// The line that ends a run of several files when not every file was
// converted cleanly: "120 files: 117 decoded, 2 ended early, 1 failed".
// Files skipped because their output exists are counted too, but on their
// own they call for no summary under -q: a quiet re-run that found
// everything done says nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/file_result.h"

namespace zovik::command {

// `converted` names what the clean files were ("encoded", "decoded", "ok").
std::optional<std::string> run_summary(const std::vector<file_result>& results, const std::string& converted,
                                       bool quiet);

}  // namespace zovik::command
