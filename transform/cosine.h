// The cosine of the format's tables and of everything else whose result
// can reach the bytes ZOVIK writes: the program's own, correctly rounded,
// so that no C library's cos decides an entry (cosine_evaluation.h says
// how it is evaluated).
#pragma once

#include <optional>

#include "transform/fixed.h"

namespace zovik {

// The largest |x| the two functions take: 2^20.
inline constexpr double largest_cos_angle = 1048576.0;

// cos x rounded once to the nearest double, for |x| <= largest_cos_angle;
// NaN for any other x.
double correctly_rounded_cos(double x);

// fixed(correctly_rounded_cos(x)): the cosine times 1024, truncated toward
// zero; 0 for x outside the range. Quicker than the two steps: most
// angles need no accurate evaluation to be truncated.
fixed truncated_cos(double x);

// A double within 2^-40 of cos x that rounds to the same float as
// correctly_rounded_cos(x), for |x| <= largest_cos_angle. Quicker than
// the accurate cosine: most angles need no accurate evaluation to be
// rounded to a float.
double cos_for_float(double x);

// truncated_cos(y), the same for every y within `angle_error` of x, when a
// quick estimate of cos x settles it; nothing when it does not. A table
// whose angles are known only to within a bound of their exact values uses
// it to settle many entries at once.
std::optional<fixed> settled_truncated_cos(double x, double angle_error);

}  // namespace zovik
