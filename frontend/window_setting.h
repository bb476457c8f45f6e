#pragma once

#include <cstdint>

namespace zovik {

// The window size a run encodes with when the command line asks for none.
inline constexpr double default_window_request = 256.0;
// The size used for requests that settle on no size of their own: below 1
// (an unreadable number counts as 0), NaN, and 512 up to 513.
inline constexpr std::uint16_t fallback_window_size = 136;
// The size used for requests above 256 (other than the 512 band).
inline constexpr std::uint16_t oversize_window_size = 64;

inline constexpr const char* window_range_message = "K out of range 1..256\n";

// Turns a requested window size into the size to encode with, printing the
// out-of-range message on the error stream once or twice as the request
// deserves. Every double, infinities and NaN included, is handled.
std::uint16_t settle_window_size(double requested);

// Reads the "-ws" option from the arguments behind the mode letter
// (default_window_request without one) and settles it.
std::uint16_t window_size_from_arguments(std::int16_t argc, const char* const* argv);

}  // namespace zovik
