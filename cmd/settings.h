// What the command line asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zovik::command {

enum class action { encode, decode, info, test };

struct settings {
  bool tuned() const { return best || lambda.has_value(); }

  action what = action::encode;
  std::vector<std::string> files;
  std::optional<std::string> output;     // -o, for a single input
  std::optional<std::string> directory;  // -d
  unsigned window_size = 256;            // -w
  bool window_given = false;             // -w was on the command line
  bool best = false;                     // --best: the tuned encoder at the historical size
  std::optional<double> lambda;          // --lambda: the tuned encoder at a fixed trade-off
  std::string tune = "perceptual";       // --tune: what the tuned encoder counts as noise
  unsigned jobs = 1;                     // -j
  bool overwrite = false;                // -f
  bool quiet = false;                    // -q
  bool normalize = false;                // --normalize
  std::optional<std::uint32_t> rate;     // --rate
};

}  // namespace zovik::command
