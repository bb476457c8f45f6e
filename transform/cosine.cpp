/*
 * Compiles the constexpr cosine evaluation into ordinary functions, so callers outside transform/
 * need not be built without floating-point contraction.
 */
#include "transform/cosine.h"

#include "transform/cosine_evaluation.h"

namespace zovik {

// Both headers spell out this limit; changing one alone stops the build.
static_assert(largest_cos_angle == cosine_evaluation::largest_angle);

double correctly_rounded_cos(double x) { return cosine_evaluation::correctly_rounded_cos(x); }

fixed truncated_cos(double x) { return cosine_evaluation::truncated_cos(x); }

double cos_for_float(double x) { return cosine_evaluation::cos_for_float(x); }

std::optional<fixed> settled_truncated_cos(double x, double angle_error) {
  return cosine_evaluation::settled_truncated_cos(x, angle_error);
}

}  // namespace zovik
