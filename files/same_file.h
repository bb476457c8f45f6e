// Whether an output name is the input under another name (a link, a hard
// link, a path spelled differently): writing it would destroy the input.
#pragma once

#include <string>

namespace zovik::files {

// True when `name` (links followed) is the file open as `open_file`.
bool is_same_file(int open_file, const std::string& name);
// True when `first` and `second` (links followed) are one existing file.
bool is_same_file(const std::string& first, const std::string& second);

}  // namespace zovik::files
