// The inputs of a run: the names on the command line, then those of a list
// (--files-from), with every directory among them walked when -r is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/reporter.h"
#include "cmd/settings.h"

namespace zovik::command {

struct input_file {
  std::string name;    // as given or found; "-" for standard input
  std::string placed;  // its name under -d: the last component, or the path below the directory walked
};

// The extensions, with their dot and in lower case, of the files a walk
// takes for `what`: for encode the sound formats the command reads (WAVE,
// FLAC, AIFF, Ogg, ...), for decode and test ".zk7". Case does not count.
std::vector<std::string> walked_extensions(action what);

// The names `list` holds ("-": standard input), each ended by a newline,
// or by a NUL with `null_separated`; empty names are skipped. Throws
// conversion_error when the list cannot be read.
std::vector<std::string> read_file_list(const std::string& list, bool null_separated);

struct gathered_inputs {
  std::vector<input_file> files;
  bool complete = true;  // false when a directory could not be read (and was reported)
};

// Every input `how` names, in order: each directory walked is taken in
// name order, its subdirectories within it, symbolic links to
// directories not followed (they could lead in a circle). Nothing when the
// list cannot be read (reported).
std::optional<gathered_inputs> gather_inputs(const settings& how, reporter& report);

}  // namespace zovik::command
