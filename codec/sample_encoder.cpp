#include "codec/sample_encoder.h"

#include <algorithm>

namespace zovik {

sample_encoder::sample_encoder(std::uint16_t sample_rate, std::uint16_t n, std::uint32_t declared_samples,
                               byte_sink& out)
    : header_{zk7_magic, 0, sample_rate, declared_samples, n, 0}, out_(out), writer_(out), coder_(n) {}

bool sample_encoder::start() {
  // The bit writer hands its first bytes to the sink only when its buffer
  // fills or it is flushed, so the header written straight to the sink
  // comes first.
  header_failed_ = !write_stream_header(out_, header_);
  return !header_failed_;
}

void sample_encoder::feed(const std::uint8_t* samples, std::size_t count) {
  while (count > 0) {
    const std::size_t taken = std::min(count, coder_.batch_samples() - held_);
    std::copy_n(samples, taken, batch_ + held_);
    held_ += taken;
    fed_ += taken;
    samples += taken;
    count -= taken;
    if (held_ == coder_.batch_samples()) code_held();
  }
}

bool sample_encoder::finish() {
  if (held_ > 0) code_held();
  return writer_.flush() && !failed();
}

void sample_encoder::code_held() {
  no_progress quiet;
  coder_.encode(batch_, held_, writer_, quiet);
  held_ = 0;
}

stream_header sample_encoder::final_header() const {
  stream_header header = header_;
  if (fed_ < header.sample_count) header.sample_count = static_cast<std::uint32_t>(fed_);
  return header;
}

}  // namespace zovik
