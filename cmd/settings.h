// What the command line asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cmd/raw_input.h"

namespace zovik::command {

enum class action { encode, decode, info, test };

struct settings {
  bool tuned() const { return best || lambda || quality || bitrate; }
  // Threads for one file, 0 leaving it to the library (one per processor,
  // up to a few): several files keep the processors busy side by side (and
  // are mostly short, where starting threads costs more than they save),
  // one alone does not.
  unsigned threads_per_file() const { return threads.value_or(files.size() > 1 ? 1 : 0); }

  action what = action::encode;
  std::vector<std::string> files;
  // Unattended batches and their records.
  std::optional<std::string> files_from;  // --files-from: a list of inputs, "-" for standard input
  bool null_separated = false;            // -0: the list's names end in NUL, not newline
  bool recursive = false;                 // -r: directories are walked
  bool skip_existing = false;             // --skip-existing
  std::optional<std::string> report;      // --report: JSON lines, one per file
  std::optional<std::string> checksums;   // --checksums: the SHA-256 record
  bool strict = false;                    // --strict: a stream that ends early fails
  std::optional<std::string> output;     // -o, for a single input
  std::optional<std::string> directory;  // -d
  unsigned window_size = 256;            // -w
  bool window_given = false;             // -w was on the command line
  bool best = false;                     // --best: the tuned encoder at the historical size
  std::optional<double> lambda;          // --lambda: the tuned encoder at a fixed trade-off
  std::optional<double> quality;         // --quality: the same, as a level of 0 to 10
  std::optional<double> bitrate;         // --bitrate: the tuned encoder aiming at kilobits per second
  std::string tune = "perceptual";       // --tune: what the tuned encoder counts as noise
  unsigned jobs = 1;                     // -j
  std::optional<unsigned> threads;       // -T, per file
  bool overwrite = false;                // -f
  bool quiet = false;                    // -q
  bool normalize = false;                // --normalize
  std::optional<std::uint32_t> rate;     // --rate
  std::optional<unsigned> channel;       // --channel: one channel, counted from 1, instead of their average
  std::optional<raw_layout> raw;         // --raw: headerless samples
  bool json = false;                     // info --json
};

}  // namespace zovik::command
