// What a coefficient left away from its target costs beyond the block at
// hand. The decoder keeps every change in its running sum until a later
// block undoes it, so a residue left now is paid for in every block that
// follows, and the dearer bits are (the larger lambda), the longer it
// tends to stay: the look-ahead's price of the next block stands for more
// than one block as lambda grows. And in a pause, where nothing masks it, a
// residue is plain noise: there bits are made cheap, so that constant
// input decodes as constant.
#pragma once

#include <cstdint>

namespace zovik {

// How many later blocks the price of the next block stands for at
// `lambda`: 1 + log2(lambda / 4) / 2, held to 0.6..2 (1 at lambda 4, where
// the streams are near the historical size; 2 from lambda 16 on). Below
// that, bits are cheap and a residue is mostly undone by the next block's
// own change, so its price there counts for less than a block: 0.6 from
// lambda 2.3 down. Computed without the platform's logarithm, so that the
// choice is the same everywhere.
constexpr double least_look_ahead_weight = 0.6;
double look_ahead_weight(double lambda);

// True when the n samples vary by less than half a step squared about
// their mean: a pause, or a held value.
bool is_pause(const std::uint8_t* samples, int n);

// A pause's lambda is the block's lambda divided by this.
constexpr double pause_lambda_divisor = 16;

}  // namespace zovik
