// Prints the processor path the codec takes on this machine, with
// ZOVIK_SIMD as it is set, for the benchmark's report.
#include <cstdio>

#include "transform/simd_path.h"

int main() {
  std::printf("%s\n", zovik::name_of(zovik::preferred_simd_path()));
  return 0;
}
