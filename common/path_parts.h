// The two halves of a path around its last slash, as the programs need them
// to place a temporary file beside its target. Plain string work: nothing
// here touches the file system.
#pragma once

#include <string>

namespace zovik {

// The directory part: "." for a bare name, "/" for a name in the root.
inline std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// What follows the last slash (the whole path when there is none).
inline std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zovik
