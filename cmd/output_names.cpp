/*
 * Builds output names purely as text, without looking at the file system. The shorter overload
 * takes each input's last component as its placed name and calls the longer one, where -o wins
 * over everything, then "-" stays "-", then -d applies, and otherwise the output lies beside its
 * input.
 */
#include "cmd/output_names.h"

#include "common/path_parts.h"

namespace zovik::command {

std::string replace_extension(const std::string& name, const std::string& extension) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // For "a.b/take" base is 4 and dot is 1, so the dot belongs to a directory and the extension is
  // appended.
  if (dot == std::string::npos || dot <= base) return name + extension;
  return name.substr(0, dot) + extension;
}

std::vector<std::string> output_names(const std::vector<std::string>& inputs, const output_naming& naming) {
  std::vector<std::string> placed;
  for (const std::string& input : inputs) placed.push_back(last_component(input));
  return output_names(inputs, placed, naming);
}

std::vector<std::string> output_names(const std::vector<std::string>& inputs, const std::vector<std::string>& placed,
                                      const output_naming& naming) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (naming.output) {
      names.push_back(*naming.output);
    } else if (inputs[i] == "-") {
      names.push_back("-");
    } else if (naming.directory) {
      const std::string& folder = *naming.directory;
      const std::string name = replace_extension(placed[i], naming.extension);
      // An empty folder gets no slash, which would put the name under the root.
      names.push_back(folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name);
    } else {
      names.push_back(replace_extension(inputs[i], naming.extension));
    }
  }
  return names;
}

}  // namespace zovik::command
