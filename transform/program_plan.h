// A program of the fast transforms decoded once into a plan that runs it
// with one dispatch per group of like operations instead of one per word.
//
// The plan does exactly what the word-by-word interpreter does with the same
// words: within a pass every operation reads S and writes D, so operations
// with distinct destinations may run in any order, and the plan gathers them
// by code. Where a pass writes one destination twice the plan keeps the
// order of the writes. An invalid code stays a step of its own that reports
// itself when the plan runs. The plan holds cosine indices, not cosines, so
// it reads male_cos as it is when it runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "transform/dct256_programs.h"
#include "transform/fixed.h"

namespace zovik::detail {

class program_plan {
 public:
  // Decodes the words up to the first code of 0 or below. The words must hold
  // no more than dct256_program_words.
  explicit program_plan(const std::int16_t* program);

  // False when an operand lies outside the working arrays (0 to 255) or
  // male_cos of N = 256 (0 to 1027); such a program is not planned.
  bool usable() const { return usable_; }

  // Runs the plan on S (read, synchronised) and D (written), distinct arrays
  // of 256 entries. male_cos must exist.
  void run(fixed* S, fixed* D) const;

 private:
  // Operands packed one element index per byte: d | a << 8 | b << 16; a
  // rotation adds a second word, i | j << 16.
  using packed = std::uint32_t;

  struct step {
    std::int16_t code;    // an operation code; invalid codes report themselves
    std::uint16_t count;  // operations in the group
    std::uint16_t first;  // offset of the group's operands in operands_
  };
  struct pending;

  bool pack(const std::int16_t* op);
  void add_step(std::int16_t code, std::size_t count, std::size_t first);
  void flush(pending& pass);

  static constexpr std::size_t capacity = dct256_program_words;
  std::array<step, capacity> steps_{};
  std::array<packed, capacity> operands_{};
  std::size_t step_count_ = 0;
  std::size_t operand_count_ = 0;
  bool usable_ = true;
};

}  // namespace zovik::detail
