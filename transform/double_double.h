// Double-double numbers: an unevaluated sum hi + lo of two doubles with
// |lo| <= half an ulp of hi, about 106 significant bits, made with the
// error-free transformations of Knuth and Dekker.
//
// Every step is an ordinary double operation, so the results are the same
// on every machine whose doubles are IEEE binary64 rounded to nearest and
// evaluated at their own width. A compiler that fused a product and a sum
// into one instruction would break the error terms: code that runs these at
// run time is built without contraction (transform/CMakeLists.txt), and the
// constant evaluator of the compiler never fuses.
#pragma once

#include <cfloat>
#include <limits>

namespace zovik::double_double {

static_assert(std::numeric_limits<double>::is_iec559, "the error terms need IEEE doubles");
static_assert(FLT_EVAL_METHOD == 0, "the error terms need every operation rounded to double (SSE2, not the x87)");

struct number {
  double hi;
  double lo;
};

// a + b exactly, for any a and b.
constexpr number two_sum(double a, double b) {
  const double sum = a + b;
  const double b_part = sum - a;
  const double a_part = sum - b_part;
  return {sum, (a - a_part) + (b - b_part)};
}

// a + b exactly, when |a| >= |b| (or a is 0).
constexpr number quick_two_sum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

// a as a sum of two halves of at most 26 significant bits each, so that
// the product of two halves is exact.
constexpr number split(double a) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double scaled = splitter * a;
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

// a * b exactly, for |a * b| far from overflow and underflow.
constexpr number two_product(double a, double b) {
  const double product = a * b;
  const number x = split(a), y = split(b);
  const double error = ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
  return {product, error};
}

constexpr number add(number a, double b) {
  number s = two_sum(a.hi, b);
  s.lo += a.lo;
  return quick_two_sum(s.hi, s.lo);
}

// The accurate sum: relative error below 2^-104 even when hi parts cancel.
constexpr number add(number a, number b) {
  number s = two_sum(a.hi, b.hi);
  const number t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = quick_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return quick_two_sum(s.hi, s.lo);
}

constexpr number multiply(number a, number b) {
  number p = two_product(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quick_two_sum(p.hi, p.lo);
}

constexpr number divide(number a, double b) {
  const double first = a.hi / b;
  const number back = two_product(first, b);
  const double rest = ((a.hi - back.hi) - back.lo + a.lo) / b;
  return quick_two_sum(first, rest);
}

constexpr number negate(number a) { return {-a.hi, -a.lo}; }

}  // namespace zovik::double_double
