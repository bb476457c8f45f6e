// Reading a `fixed` from a text stream, kept apart from fixed.h so that the
// arithmetic does not pull in <istream>.
#pragma once

#include <istream>

#include "transform/fixed.h"

namespace zovik {

// Reads one double with the stream's own extraction and converts it exactly as
// construction from a double does. A failed extraction leaves the stream
// failed and `x` unchanged.
inline std::istream& operator>>(std::istream& in, fixed& x) {
  double value = 0.0;
  if (in >> value) x = fixed(value);
  return in;
}

}  // namespace zovik
