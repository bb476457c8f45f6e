// Where each conversion writes: the input's name with its extension
// replaced, in the directory given with -d, or the one name given with -o;
// standard input is converted to standard output unless -o names a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zovik::command {

struct output_naming {
  std::string extension;                  // ".zk7" or ".wav"
  std::optional<std::string> output;      // -o
  std::optional<std::string> directory;   // -d
};

// "speech.wav" -> "speech.zk7", "a.b/take" -> "a.b/take.zk7"; a leading dot
// (a hidden file's name) is no extension.
std::string replace_extension(const std::string& name, const std::string& extension);

// The output for each input, in order.
std::vector<std::string> output_names(const std::vector<std::string>& inputs, const output_naming& naming);
// The same, with each input's name under -d given in `placed` (its path
// below a directory walked with -r, which keeps the tree) instead of its
// last component.
std::vector<std::string> output_names(const std::vector<std::string>& inputs, const std::vector<std::string>& placed,
                                      const output_naming& naming);

}  // namespace zovik::command
