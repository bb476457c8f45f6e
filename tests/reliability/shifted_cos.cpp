// Preloaded into a program under test: the C library's cos, cosf and cosl,
// each moved one ulp, as another C library's could be. ZOVIK_COS_SHIFT=down
// moves them toward minus infinity, anything else toward plus infinity.
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

template <typename T>
T shifted(T value) {
  const char* shift = std::getenv("ZOVIK_COS_SHIFT");
  const bool down = shift != nullptr && std::strcmp(shift, "down") == 0;
  return std::nextafter(value, down ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity());
}

template <typename T>
T library(const char* name, T x) {
  using function = T (*)(T);
  const auto real = reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
  if (real == nullptr) std::abort();
  return real(x);
}

}  // namespace

extern "C" {
double cos(double x) { return shifted(library<double>("cos", x)); }
float cosf(float x) { return shifted(library<float>("cosf", x)); }
long double cosl(long double x) { return shifted(library<long double>("cosl", x)); }
}
