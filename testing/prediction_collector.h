// A listener that keeps every predicted sample, for the tests, the fuzzer
// and the quality tool, which compare the tuned encoder's prediction with a
// decoding or measure it against the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/prediction_listener.h"

namespace zovik {

class prediction_collector final : public prediction_listener {
 public:
  void predicted(const std::uint8_t* samples, std::size_t count) override {
    samples_.insert(samples_.end(), samples, samples + count);
  }
  const std::vector<std::uint8_t>& samples() const { return samples_; }

 private:
  std::vector<std::uint8_t> samples_;
};

}  // namespace zovik
