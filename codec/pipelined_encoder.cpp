#include "codec/pipelined_encoder.h"

#include <algorithm>

#include "coding/block_coding.h"

namespace zovik {

namespace {

// Batches per thread: one being worked on, one filled and waiting.
constexpr std::size_t batches_per_thread = 2;

// Appends `bit_count` bits, stored most significant first in `bytes`.
void append_bits(bit_writer& out, const std::uint8_t* bytes, std::uint64_t bit_count) {
  for (; bit_count >= 32; bit_count -= 32, bytes += 4) {
    const std::uint32_t word = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
    out.write(word, 32);
  }
  for (; bit_count >= 8; bit_count -= 8) out.write(*bytes++, 8);
  if (bit_count > 0) out.write(static_cast<std::uint32_t>(*bytes >> (8 - bit_count)), static_cast<int>(bit_count));
}

}  // namespace

bool pipelined_encoder::batch_bytes::write(const std::uint8_t* from, std::size_t count) {
  // The room is the most a batch's tokens can take, so this never refuses.
  if (count > capacity_ - used_) return false;
  std::copy_n(from, count, bytes_.get() + used_);
  used_ += count;
  return true;
}

pipelined_encoder::pipelined_encoder(std::uint16_t n, unsigned threads)
    : coder_(n), job_samples_(job_values / n * n) {
  make_crew(threads);
}

pipelined_encoder::~pipelined_encoder() {
  // The helpers may still be working on batches whose bits nobody wants.
  for (; on_the_way_ > 0; --on_the_way_, oldest_ = (oldest_ + 1) % batches_.size())
    crew_->wait(*batches_[oldest_]);
}

void pipelined_encoder::set_threads(unsigned threads, bit_writer& out, progress_listener& progress) {
  drain(out, progress);
  make_crew(threads);
}

void pipelined_encoder::make_crew(unsigned threads) {
  // Built aside first, so that running out of memory leaves the encoder as
  // it was.
  std::unique_ptr<work_crew> crew;
  std::vector<std::unique_ptr<batch>> batches;
  if (threads > 1) {
    crew = std::make_unique<work_crew>(threads);
    const std::size_t blocks = job_samples_ / coder_.window_size();
    const std::size_t capacity = blocks * std::size_t{max_block_bits(coder_.window_size())} / 8 + 8;
    batches.resize(batches_per_thread * crew->threads());
    // Left uninitialised: each buffer is written before it is read.
    for (auto& b : batches) b.reset(new batch(*this, capacity));
  }
  crew_ = std::move(crew);
  batches_ = std::move(batches);
  oldest_ = 0;
  filling_ = nullptr;
}

void pipelined_encoder::batch::run() noexcept {
  blocks = owner.coder_.transform_samples(samples.data(), count, signal.data(), coefficients.data());
  owner.quantise_in_turn(*this);
  bits.clear();
  bit_writer writer(bits);
  owner.coder_.code_rows(values.data(), blocks, writer);
  bit_count = writer.bit_count();
  writer.flush();
}

void pipelined_encoder::quantise_in_turn(batch& b) {
  std::unique_lock<std::mutex> lock(turn_mutex_);
  turn_passed_.wait(lock, [&] { return next_turn_ == b.turn; });
  b.coded_before = coder_.samples_coded();
  coder_.quantise_blocks(b.coefficients.data(), b.blocks, b.values.data());
  ++next_turn_;
  lock.unlock();
  turn_passed_.notify_all();
}

void pipelined_encoder::encode(const std::uint8_t* samples, std::size_t count, bit_writer& out,
                               progress_listener& progress) {
  if (!crew_) return coder_.encode(samples, count, out, progress);
  while (count > 0) {
    if (!filling_) {
      if (on_the_way_ == batches_.size()) write_oldest(out, progress);
      filling_ = batches_[(oldest_ + on_the_way_) % batches_.size()].get();
      filling_->count = 0;
    }
    const std::size_t taken = std::min(count, job_samples_ - filling_->count);
    std::copy_n(samples, taken, filling_->samples.data() + filling_->count);
    filling_->count += taken;
    samples += taken;
    count -= taken;
    if (filling_->count == job_samples_) hand_on();
  }
}

void pipelined_encoder::hand_on() {
  if (filling_->count > 0) {
    filling_->turn = turns_given_++;
    crew_->post(*filling_);
    ++on_the_way_;
  }
  filling_ = nullptr;
}

void pipelined_encoder::write_oldest(bit_writer& out, progress_listener& progress) {
  batch& done = *batches_[oldest_];
  crew_->wait(done);
  append_bits(out, done.bits.data(), done.bit_count);
  const std::uint16_t n = coder_.window_size();
  for (std::size_t b = 1; b <= done.blocks; ++b)
    progress.advanced(static_cast<std::uint32_t>(done.coded_before + b * n));
  oldest_ = (oldest_ + 1) % batches_.size();
  --on_the_way_;
}

void pipelined_encoder::drain(bit_writer& out, progress_listener& progress) {
  if (filling_) hand_on();
  while (on_the_way_ > 0) write_oldest(out, progress);
}

}  // namespace zovik
