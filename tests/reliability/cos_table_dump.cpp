// Writes the raw value of every entry of the cosine tables to standard
// output, 4 bytes each, least significant first: the direct transforms'
// table for every window size from 1 to 256, then `male_cos`. Builds whose
// programs must write the same files must print the same bytes.
//
// "cos_table_dump --library-cos X" prints instead the C library's cos of
// the number X, in hexadecimal, so that a test can see which cos the
// program is linked to (a preloaded one, say).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "transform/cos_tables.h"
#include "transform/male_cos.h"

namespace {

void put(zovik::fixed value) {
  const auto raw = static_cast<std::uint32_t>(value.raw);
  const unsigned char bytes[4] = {static_cast<unsigned char>(raw), static_cast<unsigned char>(raw >> 8),
                                  static_cast<unsigned char>(raw >> 16), static_cast<unsigned char>(raw >> 24)};
  std::fwrite(bytes, 1, sizeof bytes, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--library-cos") == 0) {
    std::printf("%a\n", std::cos(std::strtod(argv[2], nullptr)));
    return 0;
  }
  for (int n = 1; n <= 256; ++n) {
    const zovik::direct_cos_table table(n, zovik::heap_table_memory());
    if (!table.ok()) return 1;
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) put(table.at(j, k));
  }
  constexpr std::size_t fast_size = 256;
  for (std::size_t j = 0; j <= 4 * fast_size; ++j) put(zovik::male_cos[j]);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
