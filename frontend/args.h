// The argument scanner: options ("-" first) and plain arguments (the file
// names) may stand in any order on the command line.
#pragma once

#include <cstdint>

namespace zovik {

// Index of the first argument at or after `start` that does not begin with
// "-", or -1 when there is none.
std::int16_t find_argument(std::int16_t start, std::int16_t argc, const char* const* argv);

// Result codes of find_number_option.
inline constexpr std::int16_t option_read = 0;
inline constexpr std::int16_t option_unreadable = 1;
inline constexpr std::int16_t option_absent = 2;

// Looks for the first argument at or after `start` that is "-" followed by
// `name`, and reads the number behind the name. Stores it in `value` and
// gives option_read; stores 0.0 and gives option_unreadable when no number
// follows; gives option_absent (value untouched) when no argument matches.
std::int16_t find_number_option(std::int16_t start, const char* name, double& value, std::int16_t argc,
                                const char* const* argv);

// `value` when lower <= value <= upper; otherwise prints `message` as it is
// on the error stream and gives `fallback`. NaN is out of range.
double in_range(double value, double lower, double upper, double fallback, const char* message);

}  // namespace zovik
