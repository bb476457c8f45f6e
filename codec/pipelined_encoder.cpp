#include "codec/pipelined_encoder.h"

#include <algorithm>

#include "coding/block_coding.h"

namespace zovik {

namespace {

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

void pipelined_encoder::set_threads(unsigned threads, bit_writer& out, progress_listener& progress) {
  drain(out, progress);
  make_crew(threads);
}

void pipelined_encoder::make_crew(unsigned threads) {
  const std::size_t blocks = job_samples_ / coder_.window_size();
  const std::size_t capacity = blocks * std::size_t{max_block_bits(coder_.window_size())} / 8 + 8;
  // The jobs are left uninitialised: each buffer is written before it is
  // read. The workspaces are cleared, so that the memory a run holds does
  // not depend on how many of the threads had a job to run; they are made
  // first, so that running out of memory leaves the crew as it was.
  std::vector<std::unique_ptr<workspace>> spaces(threads > 1 ? work_crew::threads_for(threads) : 0);
  for (auto& space : spaces) space.reset(new workspace());
  ring_.rebuild(threads, [&] { return std::unique_ptr<batch>(new batch(*this, capacity)); });
  workspaces_ = std::move(spaces);
}

void pipelined_encoder::batch::run(unsigned worker) noexcept {
  workspace& space = *owner.workspaces_[worker];
  // A batch at a time, so that the mapped signal is still in the nearest
  // cache when the transform reads it: a job's whole signal is not.
  const std::size_t n = owner.coder_.window_size();
  const std::size_t slice = owner.coder_.batch_samples();
  blocks = 0;
  for (std::size_t at = 0; at < count; at += slice)
    blocks += owner.coder_.transform_samples(samples.data() + at, std::min(slice, count - at), space.signal.data(),
                                             space.coefficients.data() + blocks * n);
  owner.quantise_in_turn(*this, space);
  bits.clear();
  bit_writer writer(bits);
  owner.coder_.code_rows(space.values.data(), blocks, writer);
  bit_count = writer.bit_count();
  writer.flush();
}

void pipelined_encoder::quantise_in_turn(batch& b, workspace& space) {
  quantiser_turn_.in_turn(b.ticket, [&] {
    b.coded_before = coder_.samples_coded();
    coder_.quantise_blocks(space.coefficients.data(), b.blocks, space.values.data());
  });
}

void pipelined_encoder::encode(const std::uint8_t* samples, std::size_t count, bit_writer& out,
                               progress_listener& progress) {
  if (!ring_.threaded()) return coder_.encode(samples, count, out, progress);
  while (count > 0) {
    batch* job = ring_.filling();
    if (!job) {
      job = &ring_.start_filling(appender{out, progress, coder_.window_size()});
      job->count = 0;
    }
    const std::size_t taken = std::min(count, job_samples_ - job->count);
    std::copy_n(samples, taken, job->samples.data() + job->count);
    job->count += taken;
    samples += taken;
    count -= taken;
    if (job->count == job_samples_) hand_on();
  }
}

void pipelined_encoder::hand_on() {
  batch& job = *ring_.filling();
  if (job.count > 0) job.ticket = quantiser_turn_.draw();
  ring_.hand_on(job.count > 0);
}

void pipelined_encoder::appender::operator()(batch& done) const {
  append_bits(out, done.bits.data(), done.bit_count);
  for (std::size_t b = 1; b <= done.blocks; ++b) progress.advanced(static_cast<std::uint32_t>(done.coded_before + b * n));
}

void pipelined_encoder::drain(bit_writer& out, progress_listener& progress) {
  if (ring_.filling()) hand_on();
  while (ring_.any_on_the_way()) ring_.take_oldest(appender{out, progress, coder_.window_size()});
}

}  // namespace zovik
