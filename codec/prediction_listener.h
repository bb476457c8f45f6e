// Where the tuned encoder reports the samples the decoder will write for
// the stream it codes, and a listener that keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zovik {

// Where the tuned encoder reports the samples the decoder will write, in
// order, exactly (the first samples_fed() of them).
class prediction_listener {
 public:
  virtual ~prediction_listener() = default;
  virtual void predicted(const std::uint8_t* samples, std::size_t count) = 0;
};

// A listener that keeps every predicted sample, for callers that compare
// the prediction with a decoding or measure it against the input.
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
