// The block decoder spread over several threads. Only the parse is serial
// at heart: each row starts where the last one ended. So the caller's
// thread reads rows and nothing else, and hands them on in jobs of a few
// batches of blocks. Each block's coefficients are the sum of all rows
// before it, and those sums are additions modulo 2^32, which may be done
// in any grouping: a helper first adds up its own job's rows, waits for its
// turn at the running coefficients, takes them and moves them past its
// rows (n additions, so the turn is short), then makes each block's
// coefficients from what it took, transforms them back and converts them
// to 8-bit samples. Their samples are written in order, on the caller's
// thread. The output is the single-threaded decoder's, byte for byte.
//
// Memory is a few batches per thread, whatever the length of the stream.
// With one thread no helper starts, nothing is held back, and decode is the
// block decoder's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/codec_status.h"
#include "codec/job_ring.h"
#include "codec/turnstile.h"
#include "codec/work_crew.h"
#include "coding/bit_reader.h"
#include "common/byte_stream.h"

namespace zovik {

class pipelined_decoder {
 public:
  // The values of one job: enough that handing it over, and waking the
  // helper that takes it, costs little beside its work.
  static constexpr std::size_t job_values = 4 * block_decoder::batch_values;

  // As block_decoder, with up to `threads` threads (the caller's included).
  pipelined_decoder(std::uint16_t n, std::uint32_t sample_count, unsigned threads);
  pipelined_decoder(const pipelined_decoder&) = delete;
  pipelined_decoder& operator=(const pipelined_decoder&) = delete;

  bool ok() const { return coder_.ok(); }
  // As block_decoder::decode (a batch of blocks at most, read from `in`),
  // except that with helpers the samples may still be on their way when it
  // returns: drain() writes them.
  bool decode(bit_reader& in, byte_sink& out, progress_listener& progress);
  // Hands on what has been read and waits for everything on its way,
  // writing its samples in order.
  void drain(byte_sink& out);
  // Goes on with up to `threads` threads; only with nothing on its way
  // (after drain()).
  void set_threads(unsigned threads);

  bool failed() const { return coder_.failed(); }
  // After drain(), the samples written; blocks_decoded() and pad() as the
  // block decoder's.
  std::uint32_t samples_written() const { return coder_.samples_written(); }
  std::uint64_t blocks_decoded() const { return coder_.blocks_decoded(); }
  void pad(byte_sink& out) { coder_.pad(out); }

 private:
  // One job: the rows read for a few batches of blocks (as many as fill
  // its buffers, so that small windows make jobs as large as big ones),
  // and what the helper makes of them, a batch at a time so that each
  // step's output is still in the nearest cache for the next.
  struct batch final : crew_job {
    explicit batch(pipelined_decoder& owner) : owner(owner) {}
    void run(unsigned worker) noexcept override;
    // Turns the job's rows from `first` on into the samples of up to a
    // batch of blocks, `running` moving on past them.
    void render_from(std::size_t first, std::size_t count, fixed* running);

    pipelined_decoder& owner;
    std::uint64_t ticket = 0;  // its turn at the running coefficients
    std::size_t blocks = 0;
    std::size_t kept = 0;
    std::array<std::int16_t, job_values> rows;
    std::array<fixed, max_window_size> running;  // the sums the job starts from, then moves on
    std::array<fixed, block_decoder::batch_values> coefficients;
    std::array<fixed, block_decoder::batch_values> signal;
    std::array<std::uint8_t, job_values> samples;
  };

  // Posts the job being filled, with its ticket when it holds blocks.
  void hand_on();

  // What takes a finished batch back: its samples go to `out`.
  static auto writer(byte_sink& out) {
    return [&out](batch& done) { out.write(done.samples.data(), done.kept); };
  }

  block_decoder coder_;
  std::size_t blocks_per_job_;
  turnstile sums_turn_;
  job_ring<batch> ring_;  // after coder_, whose transform its helpers use
};

}  // namespace zovik
