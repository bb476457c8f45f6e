// The window size N: the samples of one block and the coefficients of its
// transform. Every layer sizes its block storage by the largest one.
#pragma once

#include <cstdint>

namespace zovik {

inline constexpr std::uint16_t max_window_size = 256;

// True for the window sizes a stream may use: 1 to 256.
constexpr bool is_valid_window_size(unsigned n) { return n >= 1 && n <= max_window_size; }

}  // namespace zovik
