// The directories that outputs go to under -d, made before any conversion
// when they are missing (with their parents), so that a batch into a new
// folder, or one that keeps a walked tree, needs no mkdir of its own. A
// directory that cannot be made is reported once, not once per file.
#pragma once

#include <string>
#include <vector>

#include "cmd/reporter.h"

namespace zovik::command {

// For each output, why its directory cannot be had, or nothing when it is
// there. `top` is the directory -d gives, which every output is in.
std::vector<std::string> make_output_directories(const std::vector<std::string>& outputs, const std::string& top,
                                                 reporter& report);

}  // namespace zovik::command
