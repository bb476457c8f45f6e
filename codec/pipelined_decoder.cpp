#include "codec/pipelined_decoder.h"

namespace zovik {

namespace {

// Batches per thread: one being worked on, one read and waiting, so that no
// thread waits for the reading while another batch is ready.
constexpr std::size_t batches_per_thread = 2;

}  // namespace

pipelined_decoder::pipelined_decoder(std::uint16_t n, std::uint32_t sample_count, unsigned threads)
    : coder_(n, sample_count), blocks_per_job_(job_values / max_window_size * (max_window_size / n)) {
  set_threads(threads);
}

void pipelined_decoder::set_threads(unsigned threads) {
  // Built aside first, so that running out of memory leaves the decoder as
  // it was.
  std::unique_ptr<work_crew> crew;
  std::vector<std::unique_ptr<batch>> batches;
  if (threads > 1) {
    crew = std::make_unique<work_crew>(threads);
    batches.resize(batches_per_thread * crew->threads());
    for (auto& b : batches) {
      // Left uninitialised: each buffer is written before it is read.
      b.reset(new batch);
      b->coder = &coder_;
    }
  }
  crew_ = std::move(crew);
  batches_ = std::move(batches);
  oldest_ = 0;
  filling_ = nullptr;
}

pipelined_decoder::~pipelined_decoder() {
  // The helpers may still be working on batches nobody asked for again.
  for (; on_the_way_ > 0; --on_the_way_, oldest_ = (oldest_ + 1) % batches_.size())
    crew_->wait(*batches_[oldest_]);
}

void pipelined_decoder::batch::run() noexcept {
  coder->render_batch(coefficients.data(), blocks, kept, signal.data(), samples.data());
}

bool pipelined_decoder::decode(bit_reader& in, byte_sink& out, progress_listener& progress) {
  if (!crew_) return coder_.decode(in, out, progress);
  if (!filling_) {
    if (on_the_way_ == batches_.size()) write_oldest(out);
    filling_ = batches_[(oldest_ + on_the_way_) % batches_.size()].get();
    filling_->blocks = 0;
    filling_->kept = 0;
  }
  const std::size_t at = filling_->blocks * coder_.window_size();
  const std::size_t read = coder_.read_batch(in, progress, filling_->coefficients.data() + at, filling_->kept);
  filling_->blocks += read;
  if (filling_->blocks == blocks_per_job_) hand_on();
  return read > 0 && !in.past_end();
}

void pipelined_decoder::hand_on() {
  if (filling_->blocks > 0) {
    crew_->post(*filling_);
    ++on_the_way_;
  }
  filling_ = nullptr;
}

void pipelined_decoder::write_oldest(byte_sink& out) {
  batch& done = *batches_[oldest_];
  crew_->wait(done);
  out.write(done.samples.data(), done.kept);
  oldest_ = (oldest_ + 1) % batches_.size();
  --on_the_way_;
}

void pipelined_decoder::drain(byte_sink& out) {
  if (filling_) hand_on();
  while (on_the_way_ > 0) write_oldest(out);
}

}  // namespace zovik
