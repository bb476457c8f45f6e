#include "codec/sample_encoder.h"

#include <algorithm>

namespace zovik {

sample_encoder::sample_encoder(std::uint16_t sample_rate, std::uint16_t n, std::uint32_t declared_samples,
                               byte_sink& out, progress_listener* progress)
    : header_{zk7_magic, 0, sample_rate, declared_samples, n, 0},
      out_(out),
      progress_(progress),
      writer_(out),
      coder_(n, 1) {}

bool sample_encoder::start() {
  // The bit writer hands its first bytes to the sink only when its buffer
  // fills or it is flushed, so the header written straight to the sink
  // comes first.
  header_failed_ = !write_stream_header(out_, header_);
  return !header_failed_;
}

void sample_encoder::feed(const std::uint8_t* samples, std::size_t count) {
  const std::size_t batch = coder_.batch_samples();
  while (count > 0) {
    // Whole batches are coded where they lie; only the pieces of one are
    // gathered first.
    std::size_t taken = batch;
    if (held_ == 0 && count >= batch) {
      code(samples, batch);
    } else {
      taken = std::min(count, batch - held_);
      std::copy_n(samples, taken, batch_ + held_);
      held_ += taken;
      if (held_ == batch) {
        code(batch_, held_);
        held_ = 0;
      }
    }
    fed_ += taken;
    samples += taken;
    count -= taken;
  }
}

bool sample_encoder::finish() {
  if (held_ > 0) code(batch_, held_);
  held_ = 0;
  coder_.drain(writer_, listener());
  return writer_.flush() && !failed();
}

void sample_encoder::set_threads(unsigned threads) { coder_.set_threads(threads, writer_, listener()); }

void sample_encoder::code(const std::uint8_t* samples, std::size_t count) {
  coder_.encode(samples, count, writer_, listener());
}

}  // namespace zovik
