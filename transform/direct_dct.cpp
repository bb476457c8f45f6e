#include "transform/direct_dct.h"

#include <cstdint>
#include <limits>

#include "transform/window_state.h"
#include "transform/cos_copies.h"
#include "transform/cos_tables.h"

namespace zovik {

constinit const fixed fixed_two = fixed(2.0);

namespace {

// The largest block: the sample copy below lives on the stack.
constexpr int max_block = 256;

bool fits_16_bits(std::int32_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// Every product below is the raw value of the fixed product a * c: the low 32
// bits of a.raw * c.raw shifted right arithmetically by 10. With a in 16 bits
// and |c| <= 1024 the full product is below 2^25 and needs no wrapping, and a
// sum of at most 256 such terms stays below 2^23: plain int arithmetic is
// exact, and it vectorises as 16-bit multiplies. Both arrays are padded with
// zeros to whole vectors (padded_length), which add nothing.
std::int32_t sum_of_products_16(const std::int16_t* a, const std::int16_t* c, int n) {
  const int length = detail::padded_length(n);
  std::int32_t sum = 0;
  for (int k = 0; k < length; ++k) sum += (std::int32_t{a[k]} * c[k]) >> 10;
  return sum;
}

// The same for values of any size: wrapping products and sums.
std::int32_t sum_of_products_32(const fixed* a, const std::int16_t* c, int n) {
  std::int32_t sum = 0;
  for (int k = 0; k < n; ++k) sum = wrap_add(sum, asr(wrap_mul(a[k].raw, c[k]), 10));
  return sum;
}

// y[k] += a * c[k] for k < n, each product rounded on its own. The sums wrap,
// since y may hold anything the other coefficients have added.
void add_scaled_column(fixed a, const std::int16_t* c, fixed* y, int n) {
  for (int k = 0; k < n; ++k) y[k].raw = wrap_add(y[k].raw, asr(wrap_mul(a.raw, c[k]), 10));
}

// Copies v to 16 bits, padded with zeros to whole vectors, if every value
// fits; false (and v16 partly written) otherwise.
bool narrowed(const fixed* v, int n, std::int16_t* v16) {
  for (int k = 0; k < n; ++k) {
    if (!fits_16_bits(v[k].raw)) return false;
    v16[k] = static_cast<std::int16_t>(v[k].raw);
  }
  for (int k = n; k < detail::padded_length(n); ++k) v16[k] = 0;
  return true;
}

// The raw sums S_i = sum over k of x[k] * cos[k][i] for i < n, each along a
// contiguous column. Blocks of samples, as the encoder makes them, take the
// 16-bit path.
void column_sums(const fixed* x, int n, std::int32_t* sums) {
  std::int16_t x16[max_block];
  if (narrowed(x, n, x16)) {
    for (int i = 0; i < n; ++i) sums[i] = sum_of_products_16(x16, detail::cos_column(i), n);
  } else {
    for (int i = 0; i < n; ++i) sums[i] = sum_of_products_32(x, detail::cos_column(i), n);
  }
}

// Fewer non-zero coefficients than this share of N (in quarters) make the
// column-by-column inverse, which skips them, cheaper than the row sums.
constexpr int dense_quarters = 1;

int non_zero_count(const fixed* X, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += X[i] != fixed(0);
  return count;
}

}  // namespace

int direct_dct(const fixed* x, fixed* X) {
  const std::int16_t n = static_cast<std::int16_t>(window_size);
  if (!make_cos(window_size)) return 0;
  std::int32_t sums[max_block];
  column_sums(x, n, sums);
  const fixed block_size(n);
  for (int i = 0; i < n; ++i) X[i] = (fixed_two * fixed::from_raw(sums[i])) / block_size;
  // The first coefficient carries weight 1/N rather than 2/N.
  X[0] = X[0] / fixed_two;
  return 1;
}

int direct_idct(const fixed* X, fixed* x) {
  const std::int16_t n = static_cast<std::int16_t>(window_size);
  if (!make_cos(window_size)) return 0;
  // A dense block of 16-bit coefficients: each sample is one sum along a
  // contiguous row; the zero coefficients add floor(0) = 0 to it.
  std::int16_t X16[max_block];
  if (4 * non_zero_count(X, n) > dense_quarters * n && narrowed(X, n, X16)) {
    for (int k = 0; k < n; ++k) x[k] = fixed::from_raw(sum_of_products_16(X16, detail::cos_row(k), n));
    return 1;
  }
  for (int k = 0; k < n; ++k) x[k] = fixed(0.0);
  for (int i = 0; i < n; ++i) {
    // A zero coefficient adds nothing; skipping it is the inverse's shortcut.
    if (X[i] == fixed(0)) continue;
    add_scaled_column(X[i], detail::cos_column(i), x, n);
  }
  return 1;
}

}  // namespace zovik
