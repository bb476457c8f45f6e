#include "transform/direct_dct.h"

#include <cstdint>

#include "frontend/program_state.h"
#include "transform/cos_columns.h"
#include "transform/cos_tables.h"

namespace zovik {

constinit const fixed fixed_two = fixed(2.0);

namespace {

// The raw value of the product a * b (low 32 bits, arithmetic shift by 10),
// written on raw values so that the loops below vectorise.
inline std::int32_t product_raw(std::int32_t a, std::int32_t b) { return asr(wrap_mul(a, b), 10); }

// Sum over k of the rounded products a[k] * b[k], modulo 2^32. The sum of
// wrapped values does not depend on its order, so it is split into
// independent lanes that the compiler can keep in vector registers.
std::int32_t sum_of_products(const fixed* a, const fixed* b, int n) {
  constexpr int lanes = 8;
  std::int32_t lane_sum[lanes] = {};
  int k = 0;
  for (; k + lanes <= n; k += lanes) {
    for (int l = 0; l < lanes; ++l)
      lane_sum[l] = wrap_add(lane_sum[l], product_raw(a[k + l].raw, b[k + l].raw));
  }
  std::int32_t sum = 0;
  for (; k < n; ++k) sum = wrap_add(sum, product_raw(a[k].raw, b[k].raw));
  for (int l = 0; l < lanes; ++l) sum = wrap_add(sum, lane_sum[l]);
  return sum;
}

// y[k] += c * column[k] for k < n, each product rounded on its own.
void add_scaled_column(fixed c, const fixed* column, fixed* y, int n) {
  for (int k = 0; k < n; ++k) y[k].raw = wrap_add(y[k].raw, product_raw(c.raw, column[k].raw));
}

}  // namespace

int direct_dct(const fixed* x, fixed* X) {
  const std::int16_t n = static_cast<std::int16_t>(window_size);
  if (!make_cos(window_size)) return 0;
  const fixed block_size(n);
  for (int i = 0; i < n; ++i) {
    const fixed acc = fixed::from_raw(sum_of_products(x, detail::cos_column(i), n));
    X[i] = (fixed_two * acc) / block_size;
  }
  // The first coefficient carries weight 1/N rather than 2/N.
  X[0] = X[0] / fixed_two;
  return 1;
}

int direct_idct(const fixed* X, fixed* x) {
  const std::int16_t n = static_cast<std::int16_t>(window_size);
  if (!make_cos(window_size)) return 0;
  for (int k = 0; k < n; ++k) x[k] = fixed(0.0);
  for (int i = 0; i < n; ++i) {
    // A zero coefficient adds nothing; skipping it is the inverse's shortcut.
    if (X[i] == fixed(0)) continue;
    add_scaled_column(X[i], detail::cos_column(i), x, n);
  }
  return 1;
}

}  // namespace zovik
