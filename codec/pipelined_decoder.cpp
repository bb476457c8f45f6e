#include "codec/pipelined_decoder.h"

namespace zovik {

pipelined_decoder::pipelined_decoder(std::uint16_t n, std::uint32_t sample_count, unsigned threads)
    : coder_(n, sample_count), blocks_per_job_(job_values / max_window_size * (max_window_size / n)) {
  set_threads(threads);
}

void pipelined_decoder::set_threads(unsigned threads) {
  ring_.rebuild(threads, [this] {
    // Left uninitialised: each buffer is written before it is read.
    std::unique_ptr<batch> b(new batch);
    b->coder = &coder_;
    return b;
  });
}

void pipelined_decoder::batch::run() noexcept {
  coder->render_batch(coefficients.data(), blocks, kept, signal.data(), samples.data());
}

bool pipelined_decoder::decode(bit_reader& in, byte_sink& out, progress_listener& progress) {
  if (!ring_.threaded()) return coder_.decode(in, out, progress);
  batch* job = ring_.filling();
  if (!job) {
    job = &ring_.start_filling(writer(out));
    job->blocks = 0;
    job->kept = 0;
  }
  const std::size_t at = job->blocks * coder_.window_size();
  const std::size_t read = coder_.read_batch(in, progress, job->coefficients.data() + at, job->kept);
  job->blocks += read;
  if (job->blocks == blocks_per_job_) ring_.hand_on(true);
  return read > 0 && !in.past_end();
}

void pipelined_decoder::drain(byte_sink& out) {
  if (ring_.filling()) ring_.hand_on(ring_.filling()->blocks > 0);
  while (ring_.any_on_the_way()) ring_.take_oldest(writer(out));
}

}  // namespace zovik
