#include "cmd/output_names.h"

namespace zovik::command {

std::string replace_extension(const std::string& name, const std::string& extension) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= base) return name + extension;
  return name.substr(0, dot) + extension;
}

std::vector<std::string> output_names(const std::vector<std::string>& inputs, const output_naming& naming) {
  std::vector<std::string> names;
  for (const std::string& input : inputs) {
    if (naming.output) {
      names.push_back(*naming.output);
    } else if (input == "-") {
      names.push_back("-");
    } else {
      std::string name = replace_extension(input, naming.extension);
      if (naming.directory) {
        const std::size_t slash = name.rfind('/');
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        const std::string& folder = *naming.directory;
        name = folder.empty() || folder.back() == '/' ? folder + base : folder + "/" + base;
      }
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace zovik::command
