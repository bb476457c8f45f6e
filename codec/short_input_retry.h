// A short input coded again: when the tuned encoder aims at a size and the
// input ends within the look-ahead, lambda had few blocks to settle, so the
// input, held whole, is coded again at fixed lambdas when its size missed
// the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/window_choice.h"

namespace zovik {

// The samples of the look-ahead, held to choose the window size from and
// to code a short input again; at most window_choice::look_ahead of them.
class held_input {
 public:
  // Holds `count` more samples, as far as the look-ahead reaches; returns
  // how many it took.
  std::size_t hold(const std::uint8_t* samples, std::size_t count);
  // False once holding them ran out of memory.
  bool whole() const { return whole_; }
  bool full() const { return samples_.size() == window_choice::look_ahead; }
  const std::vector<std::uint8_t>& samples() const { return samples_; }
  void release() { samples_ = {}; }

 private:
  std::vector<std::uint8_t> samples_;
  bool whole_ = true;
};

// Codes the held input again, whole and at the window size of `best`
// (coded and finished), when `best` missed `target_bits` by more than
// 2.5%: the first lambda estimated from the miss, the next by the secant
// through the last two tries, or between the nearest tries on either side
// once there are some, until one comes within 1%; when none comes within
// 2.5%, with each other window size of `choice` at the last lambda too. `best` becomes the
// stream with the least error among those within 2.5% of the size, or else
// the nearest to it. False when memory ran out for a try: the stream would
// then depend on the memory there was, and the encoding must fail.
bool retry_short_input(window_choice& choice, const held_input& input, std::unique_ptr<tuned_stream>& best,
                       double target_bits);

}  // namespace zovik
