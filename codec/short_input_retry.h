// A short input coded again: when the tuned encoder aims at the historical
// size and the input ends within the look-ahead, lambda had too few blocks
// to settle, so the input, held whole, is coded again at fixed lambdas
// when its size missed the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/window_choice.h"

namespace zovik {

// The samples of the look-ahead, held so that a short input can be coded
// again; at most window_choice::look_ahead of them.
class held_input {
 public:
  // Holds `count` more samples, as far as the look-ahead reaches.
  void hold(const std::uint8_t* samples, std::size_t count);
  // False once holding them ran out of memory: the input cannot be coded again.
  bool whole() const { return whole_; }
  const std::vector<std::uint8_t>& samples() const { return samples_; }
  // The window size is chosen: nothing will be coded again.
  void release() { samples_ = {}; }

 private:
  std::vector<std::uint8_t> samples_;
  bool whole_ = true;
};

// Codes the held input again, whole, when the best stream of `choice`
// (after finish) missed `target_bits` by more than a little: each try with
// every window size the choice may use, the first lambda estimated from
// the miss, the next by the secant through the last two tries, until one
// comes within 1%. Of all the streams so made, the best stream becomes the
// one with the least error among those within 2.5% of the size, or else
// the nearest to it. False when memory ran out for a try: the stream would
// then depend on the memory there was, and the encoding must fail.
bool retry_short_input(window_choice& choice, const held_input& input, double target_bits);

}  // namespace zovik
