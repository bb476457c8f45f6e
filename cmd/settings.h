// What the command line asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zovik::command {

enum class action { encode, decode, info, test };

struct settings {
  action what = action::encode;
  std::vector<std::string> files;
  std::optional<std::string> output;     // -o, for a single input
  std::optional<std::string> directory;  // -d
  unsigned window_size = 256;            // -w
  unsigned jobs = 1;                     // -j
  bool overwrite = false;                // -f
  bool quiet = false;                    // -q
  bool normalize = false;                // --normalize
  std::optional<std::uint32_t> rate;     // --rate
};

}  // namespace zovik::command
