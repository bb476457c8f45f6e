#include "transform/cos_tables.h"

#include <cmath>
#include <cstdio>

#include "transform/cos_copies.h"
#include "transform/table_memory.h"

namespace zovik {

fixed** cos = nullptr;

namespace {

constexpr double pi = 3.141592653589793;

// The 16-bit copies of `cos` for the direct transforms, rows first, then
// columns, in one block; and the size the tables were built for (which bounds
// what free_cos may touch).
std::int16_t* cos_copies = nullptr;
std::int16_t* cos_by_column = nullptr;
std::uint16_t cos_size = 0;

// Zero-filled array of n `fixed` values, null on failure.
fixed* zeroed_fixed(std::size_t n) {
  return static_cast<fixed*>(detail::zeroed_table(n, sizeof(fixed)));
}

// Every allocation of the table, row array first; false on the first failure
// with what was allocated left in place for free_cos.
bool allocate_cos(std::uint16_t n) {
  cos = static_cast<fixed**>(detail::zeroed_table(n, sizeof(fixed*)));
  if (cos == nullptr) return false;
  cos_size = n;
  for (std::uint16_t j = 0; j < n; ++j) cos[j] = nullptr;
  for (std::uint16_t j = 0; j < n; ++j) {
    cos[j] = zeroed_fixed(n);
    if (cos[j] == nullptr) return false;
  }
  const std::size_t copy_size = std::size_t{n} * std::size_t(detail::padded_length(n));
  cos_copies = static_cast<std::int16_t*>(detail::zeroed_table(2 * copy_size, sizeof(std::int16_t)));
  if (cos_copies == nullptr) return false;
  cos_by_column = cos_copies + copy_size;
  return true;
}

// Each angle is evaluated in exactly this order: for the entries that lie on
// a multiple of 1/1024 the last bit of the double decides the truncation.
void fill_cos(std::uint16_t n) {
  const std::size_t stride = std::size_t(detail::padded_length(n));
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      const fixed value(std::cos(((j * 2.0 + 1) * k * pi) / (n * 2.0)));
      cos[j][k] = value;
      // |cos| <= 1, so the raw value lies in -1024 to 1024.
      const auto raw16 = static_cast<std::int16_t>(value.raw);
      cos_copies[std::size_t(j) * stride + k] = raw16;
      cos_by_column[std::size_t(k) * stride + j] = raw16;
    }
  }
}

}  // namespace

int make_cos(std::uint16_t n) {
  if (cos != nullptr) return 1;
  if (!allocate_cos(n)) {
    free_cos(n);
    std::fprintf(stderr, "No memory for cos[].\n");
    return 0;
  }
  fill_cos(n);
  return 1;
}

// Rows are released up to the size the table was built for, so a smaller n
// cannot strand rows and a larger one cannot read past the row array.
void free_cos(std::uint16_t /*n*/) {
  if (cos == nullptr) return;
  for (std::uint16_t j = 0; j < cos_size; ++j) detail::release_table(cos[j]);
  detail::release_table(cos);
  detail::release_table(cos_copies);
  cos = nullptr;
  cos_copies = nullptr;
  cos_by_column = nullptr;
  cos_size = 0;
}

namespace detail {

const std::int16_t* cos_row(int j) { return cos_copies + std::size_t(j) * std::size_t(padded_length(cos_size)); }
const std::int16_t* cos_column(int i) {
  return cos_by_column + std::size_t(i) * std::size_t(padded_length(cos_size));
}

}  // namespace detail

}  // namespace zovik
