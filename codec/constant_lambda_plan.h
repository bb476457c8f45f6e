// A fixed bit rate met by coding the whole input more than once, when it can
// be read again: the size of a whole stream falls steadily with a constant
// lambda, so a few codings find the lambda that meets the rate, and that
// lambda then holds for every block. Where the sound fades out or ends in
// silence, a lambda steered block by block in one pass overspends on the
// sound and cannot make it good in the quiet that follows; one lambda
// throughout spends each bit where it buys the most, so it is also the
// least error for the size. Only sizes are kept between codings, never the
// input, so memory does not grow with its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "codec/exact_logarithm.h"

namespace zovik {

// The search for the constant lambda whose stream comes to a size, fed the
// size of each coding it asks for. Lambda moves in octaves, by the slope
// between the codings nearest the size, kept inside the lambdas already
// found too small and too large.
class constant_lambda_search {
 public:
  // Near enough: the stream within 1% of the size.
  static constexpr double tolerance = 0.01;
  // The codings at most, the one that will go out not counted.
  static constexpr int most_codings = 8;
  // Where the search starts when nothing better is known, as log2 lambda:
  // about what speech needs for its historical size.
  static constexpr double first_log2_lambda = 2.0;

  // `target_bytes` above 0: the whole stream's size, header included; the
  // first lambda tried, if not the usual.
  explicit constant_lambda_search(double target_bytes, double first_lambda = 0)
      : target_(target_bytes), first_(first_lambda > 0 ? first_lambda : exact_exp2(first_log2_lambda)) {}

  // The lambda to code at next, or nothing once the search is over.
  std::optional<double> next_lambda() const;
  // The size of a coding at `lambda` and its error: the one next_lambda()
  // gave, or any other that was coded alike.
  void measured(double lambda, std::uint64_t bytes, double error = 0);

  // The lambda whose coding came nearest the size (the first guess before
  // any), and that coding's size (0 before any).
  double best_lambda() const;
  std::uint64_t best_bytes() const;
  double best_error() const;
  bool met() const;
  int codings() const { return static_cast<int>(tried_.size()); }

 private:
  struct coding {
    double log2_lambda;
    double miss;  // log2 of the size over the target
    std::uint64_t bytes;
    double error;
  };
  const coding* best() const;
  // Where the next lambda lies, in octaves, from what has been measured.
  double next_log2() const;

  double target_;
  double first_;
  std::vector<coding> tried_;
};

// What a whole coding of the input at one lambda and window size gave: its
// bytes, the samples it read, the window size it used (the one it chose
// when asked to), its error as the encoder counts it and the mean of log2
// lambda over its blocks; nothing when it failed (a read, memory).
struct whole_coding {
  std::uint64_t bytes = 0;
  std::uint64_t samples = 0;
  std::uint16_t window_size = 0;
  double error = 0;
  double mean_log2_lambda = 0;
};
// A window size of 0 leaves the choice to the encoder; a lambda of
// `steered_to_the_rate` steers it to the rate in one pass.
inline constexpr double steered_to_the_rate = -1;
using code_whole_at = std::function<std::optional<whole_coding>(double lambda, std::uint16_t window_size)>;

struct rate_plan {
  // Fixed, or `steered_to_the_rate` when steering in one pass came nearer.
  double lambda = 0;
  std::uint16_t window_size = 0;  // as asked, or the one chosen
  std::uint64_t bytes = 0;        // of the coding at both
  double error = 0;               // of that coding
  bool met = false;               // within the search's tolerance
};

// The constant lambda for `bits_per_second` at `sample_rate`, coding the
// input through `code` a few times; nothing when a coding failed. The size
// aimed at is the rate times the length the first coding read.
//
// The window size the encoder chooses at a fixed lambda changes with it,
// and the size jumps where it does, so lambda is sought at one window size
// at a time: the one asked for; or else the one the encoder chooses when
// steered to the rate in one pass, then the one it chooses at the lambda
// found, if another. The steered coding's mean lambda is where the search
// begins, which saves a coding or two over a fixed first guess. Neither choice is the better on every sound (each
// gave up to 1..3 dB more SNR than the other at the same size on some
// recordings), so the one that meets the size with the less error goes
// out.
std::optional<rate_plan> plan_constant_lambda(std::uint32_t sample_rate, std::uint32_t bits_per_second,
                                              std::uint16_t window_size, const code_whole_at& code);

}  // namespace zovik
