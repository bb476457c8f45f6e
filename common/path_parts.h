// The two halves of a path around its last slash, and a name beside a
// path, as the programs need them to place a temporary file beside its
// target and to follow a link's relative target. Plain string work:
// nothing here touches the file system.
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

// The path of `name` in the directory of `path` ("x" beside "d/a" is
// "d/x", beside "a" it is "x").
inline std::string beside(const std::string& path, const std::string& name) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

}  // namespace zovik
