#include "transform/male_cos.h"

#include "transform/cosine_evaluation.h"

namespace zovik {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int fast_size = 256;

// cos((u pi) / (2N)), the angle evaluated in this order, by the program's
// own correctly rounded cosine: the entries that are exactly 1, -1 or 0
// (u = 0, 512, 1024; 256, 768) come out so, as the truncation needs (a
// cosine of 1 computed as 0.9999999999999999 would truncate to 1023).
constexpr male_cos_table build_male_cos() {
  male_cos_table table{};
  for (int u = 0; u <= 4 * fast_size; ++u)
    table[static_cast<std::size_t>(u)] = cosine_evaluation::truncated_cos((u * pi) / (fast_size * 2.0));
  for (std::size_t u = 4 * fast_size + 1; u < male_cos_size; ++u) table[u] = fixed(0);
  return table;
}

}  // namespace

constinit const male_cos_table male_cos = build_male_cos();

}  // namespace zovik
