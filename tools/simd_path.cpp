// Prints the processor path the transforms take on this machine, for the
// benchmark's report.
#include <cstdio>

#include "transform/simd_path.h"

int main() {
  std::printf("%s\n", zovik::name_of(zovik::widest_simd_path()));
  return 0;
}
