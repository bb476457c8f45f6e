#include "transform/cos_tables.h"

#include <cmath>
#include <cstdio>

#include "transform/cos_columns.h"
#include "transform/table_memory.h"

namespace zovik {

fixed** cos = nullptr;
fixed* male_cos = nullptr;

namespace {

constexpr double pi = 3.141592653589793;

// The column-major copy of `cos` for the direct transforms, and the size both
// were built for (which bounds what free_cos may touch).
fixed* cos_by_column = nullptr;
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
  cos_by_column = zeroed_fixed(std::size_t{n} * n);
  return cos_by_column != nullptr;
}

// Each angle is evaluated in exactly this order: for the entries that lie on
// a multiple of 1/1024 the last bit of the double decides the truncation.
void fill_cos(std::uint16_t n) {
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k) {
      const fixed value(std::cos(((j * 2.0 + 1) * k * pi) / (n * 2.0)));
      cos[j][k] = value;
      cos_by_column[std::size_t(k) * n + j] = value;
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
  detail::release_table(cos_by_column);
  cos = nullptr;
  cos_by_column = nullptr;
  cos_size = 0;
}

int make_male_cos(std::uint16_t n) {
  if (male_cos != nullptr) return 1;
  male_cos = zeroed_fixed(4 * std::size_t{n} + 4);
  if (male_cos == nullptr) {
    std::fprintf(stderr, "No memory for male_cos[].\n");
    return 0;
  }
  for (int j = 0; j <= 4 * n; ++j) male_cos[j] = fixed(std::cos((j * pi) / (n * 2.0)));
  return 1;
}

void free_male_cos() {
  detail::release_table(male_cos);
  male_cos = nullptr;
}

namespace detail {

const fixed* cos_column(int i) { return cos_by_column + std::size_t(i) * cos_size; }

}  // namespace detail

}  // namespace zovik
