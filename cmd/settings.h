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
  // Threads for one file, 0 leaving it to the library (one per processor,
  // up to a few): several files keep the processors busy side by side (and
  // are mostly short, where starting threads costs more than they save),
  // one alone does not.
  unsigned threads_per_file() const { return threads.value_or(files.size() > 1 ? 1 : 0); }

  action what = action::encode;
  std::vector<std::string> files;
  std::optional<std::string> output;     // -o, for a single input
  std::optional<std::string> directory;  // -d
  unsigned window_size = 256;            // -w
  bool window_given = false;             // -w was on the command line
  bool best = false;                     // --best: the tuned encoder at the historical size
  std::optional<double> lambda;          // --lambda: the tuned encoder at a fixed trade-off
  unsigned jobs = 1;                     // -j
  std::optional<unsigned> threads;       // -T, per file
  bool overwrite = false;                // -f
  bool quiet = false;                    // -q
  bool normalize = false;                // --normalize
  std::optional<std::uint32_t> rate;     // --rate
};

}  // namespace zovik::command
