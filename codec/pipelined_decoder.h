// The block decoder spread over several threads. Reading the rows and adding
// them up is serial: each row starts where the last one ended, and each
// block's coefficients are the sum of all rows before it. What follows, the
// inverse transform and the 8-bit conversion, depends on nothing but the
// block's own coefficients, so batches of blocks go to helper threads while
// the caller reads on; their samples are written in order, on the caller's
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
#include "codec/work_crew.h"
#include "coding/bit_reader.h"
#include "common/byte_stream.h"

namespace zovik {

class pipelined_decoder {
 public:
  // The values of one job: enough that handing it over costs little
  // beside its work.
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
  // One job: the coefficients read for a few batches of blocks (as many
  // as fill its buffers, so that small windows make jobs as large as big
  // ones), and what the helper makes of them.
  struct batch final : crew_job {
    void run() noexcept override;

    const block_decoder* coder = nullptr;
    std::size_t blocks = 0;
    std::size_t kept = 0;
    std::array<fixed, job_values> coefficients;
    std::array<fixed, job_values> signal;
    std::array<std::uint8_t, job_values> samples;
  };

  // What takes a finished batch back: its samples go to `out`.
  static auto writer(byte_sink& out) {
    return [&out](batch& done) { out.write(done.samples.data(), done.kept); };
  }

  block_decoder coder_;
  std::size_t blocks_per_job_;
  job_ring<batch> ring_;  // after coder_, whose transform its helpers use
};

}  // namespace zovik
