// Where the tuned encoder reports the samples the decoder will write for
// the stream it codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zovik {

// Where the tuned encoder reports the samples the decoder will write, in
// order, exactly (the first samples_fed() of them).
class prediction_listener {
 public:
  virtual ~prediction_listener() = default;
  virtual void predicted(const std::uint8_t* samples, std::size_t count) = 0;
};

}  // namespace zovik
