/*
 * Both directions take the sample index first in cos.at(k, i), so the inverse walks the same table
 * untransposed.
 */
#include "testing/direct_reference.h"

#include "transform/direct_dct.h"

namespace zovik {

void plain_direct_dct(const direct_cos_table& cos, const fixed* x, fixed* X) {
  const int n = cos.size();
  for (int i = 0; i < n; ++i) {
    fixed acc(0.0);
    for (int k = 0; k < n; ++k) acc += x[k] * cos.at(k, i);
    X[i] = (fixed_two * acc) / fixed(n);
  }
  X[0] = X[0] / fixed_two;
}

void plain_direct_idct(const direct_cos_table& cos, const fixed* X, fixed* x) {
  const int n = cos.size();
  // x is cleared before X is read, so the two arrays cannot overlap.
  for (int k = 0; k < n; ++k) x[k] = fixed(0.0);
  for (int i = 0; i < n; ++i) {
    if (X[i] == fixed(0)) continue;
    for (int k = 0; k < n; ++k) x[k] += X[i] * cos.at(k, i);
  }
}

}  // namespace zovik
