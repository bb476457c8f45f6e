/*
 * The caller's thread parses rows into a job over several decode calls; hand_on posts it once
 * full, or drain posts it part-filled. A helper's run then takes its turn at the shared
 * coefficients and renders samples, which reach the sink when the ring gives the job back. With
 * helpers, the last samples are written only by drain.
 */
#include "codec/pipelined_decoder.h"

#include <algorithm>

namespace zovik {

pipelined_decoder::pipelined_decoder(std::uint16_t n, std::uint32_t sample_count, unsigned threads)
    : coder_(n, sample_count), blocks_per_job_(job_values / max_window_size * (max_window_size / n)) {
  set_threads(threads);
}

void pipelined_decoder::set_threads(unsigned threads) {
  // Left uninitialised: each buffer is written before it is read.
  ring_.rebuild(threads, [this] { return std::unique_ptr<batch>(new batch(*this)); });
}

void pipelined_decoder::batch::run(unsigned /*worker*/) noexcept {
  const block_decoder& coder = owner.coder_;
  const std::size_t n = coder.window_size();
  // The steps of all the job's rows, summed: what the job moves the running
  // coefficients on by. The per-block copies go to a scratch row.
  std::array<fixed, max_window_size> totals, scratch;
  std::fill_n(totals.data(), n, fixed(0));
  for (std::size_t b = 0; b < blocks; ++b)
    coder.loops().accumulate_row(totals.data(), rows.data() + b * n, scratch.data(), n);
  // Only this step is serialised. Afterwards the job's own running sums move on through
  // render_from, so each slice starts where the last ended and slices must go in order.
  owner.sums_turn_.in_turn(ticket, [&] { owner.coder_.carry(totals.data(), running.data()); });
  for (std::size_t first = 0; first < blocks; first += block_decoder::batch_blocks)
    render_from(first, std::min(block_decoder::batch_blocks, blocks - first), running.data());
}

void pipelined_decoder::batch::render_from(std::size_t first, std::size_t count, fixed* running) {
  const block_decoder& coder = owner.coder_;
  const std::size_t n = coder.window_size();
  for (std::size_t b = 0; b < count; ++b)
    coder.loops().accumulate_row(running, rows.data() + (first + b) * n, coefficients.data() + b * n, n);
  // The samples kept are the job's first ones.
  const std::size_t from = first * n;
  // A slice wholly past the kept samples gives 0, where the unsigned subtraction would wrap. With
  // from = 1024 and kept = 1500, at most 476 are kept.
  const std::size_t slice_kept = kept > from ? std::min(kept - from, count * n) : 0;
  coder.render_batch(coefficients.data(), count, slice_kept, signal.data(), samples.data() + from);
}

bool pipelined_decoder::decode(bit_reader& in, byte_sink& out, progress_listener& progress) {
  if (!ring_.threaded()) return coder_.decode(in, out, progress);
  batch* job = ring_.filling();
  if (!job) {
    job = &ring_.start_filling(writer(out));
    job->blocks = 0;
    job->kept = 0;
  }
  // Rows join those of earlier calls: with n = 256 and 3 blocks held, they start at value 768.
  const std::size_t at = job->blocks * coder_.window_size();
  const std::size_t read = coder_.read_rows(in, progress, job->rows.data() + at, job->kept);
  job->blocks += read;
  if (job->blocks == blocks_per_job_) hand_on();
  return read > 0 && !in.past_end();
}

void pipelined_decoder::hand_on() {
  batch& job = *ring_.filling();
  // Drawn on the caller's thread, so turns follow reading order whichever helper starts first.
  if (job.blocks > 0) job.ticket = sums_turn_.draw();
  ring_.hand_on(job.blocks > 0);
}

void pipelined_decoder::drain(byte_sink& out) {
  if (ring_.filling()) hand_on();
  while (ring_.any_on_the_way()) ring_.take_oldest(writer(out));
}

}  // namespace zovik
