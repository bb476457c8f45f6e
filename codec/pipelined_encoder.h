// The block encoder spread over several threads. Mapping the samples and
// the forward transform depend on nothing but the block's own samples, and
// so does writing a row's tokens once it is quantised; quantising is serial,
// each block against the reconstruction the blocks before it left. So each
// batch of blocks goes to a helper thread that transforms it, waits for its
// turn at the reconstruction, quantises, hands the turn on and writes its
// rows' tokens into bits of its own; the caller appends those bits to the
// stream, batch after batch in order. The stream is the single-threaded
// encoder's, bit for bit.
//
// Memory is a few batches per thread, whatever the length of the input.
// With one thread no helper starts, nothing is held back, and encode is the
// block encoder's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/block_encoder.h"
#include "codec/codec_status.h"
#include "codec/job_ring.h"
#include "codec/turnstile.h"
#include "codec/work_crew.h"
#include "coding/bit_writer.h"

namespace zovik {

class pipelined_encoder {
 public:
  // The values of one job: enough that handing it over costs little
  // beside its work.
  static constexpr std::size_t job_values = 4 * block_encoder::batch_values;

  // As block_encoder, with up to `threads` threads (the caller's included).
  pipelined_encoder(std::uint16_t n, unsigned threads);
  pipelined_encoder(const pipelined_encoder&) = delete;
  pipelined_encoder& operator=(const pipelined_encoder&) = delete;

  bool ok() const { return coder_.ok(); }
  std::size_t batch_samples() const { return coder_.batch_samples(); }
  // After drain(), the samples coded in whole blocks, wrapping at 2^32.
  std::uint32_t samples_coded() const { return coder_.samples_coded(); }

  // As block_encoder::encode (a batch at most, in whole blocks but for the
  // last call), except that with helpers the blocks are gathered into jobs
  // as many as fill a job's buffers, so that small windows make jobs as
  // large as big ones, and their bits may still be on their way when it
  // returns: drain() writes them.
  void encode(const std::uint8_t* samples, std::size_t count, bit_writer& out, progress_listener& progress);
  // Hands on what is gathered, waits for every job on its way and appends
  // its bits, in order.
  void drain(bit_writer& out, progress_listener& progress);
  // Goes on with up to `threads` threads, after draining.
  void set_threads(unsigned threads, bit_writer& out, progress_listener& progress);

 private:
  // The bytes of one batch's bits, in room for the most a batch can take.
  class batch_bytes final : public byte_sink {
   public:
    explicit batch_bytes(std::size_t capacity) : capacity_(capacity), bytes_(new std::uint8_t[capacity]) {}
    bool write(const std::uint8_t* from, std::size_t count) override;
    const std::uint8_t* data() const { return bytes_.get(); }
    void clear() { used_ = 0; }

   private:
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t used_ = 0;
  };

  // What a job makes and uses up on the thread that runs it: kept per
  // thread, not per job, so that it is still in that thread's cache from
  // its last job rather than in the one of whichever thread ran this job's
  // buffers last.
  struct workspace {
    std::array<fixed, block_encoder::batch_values> signal;  // one batch's at a time
    std::array<fixed, job_values> coefficients;
    std::array<std::int16_t, job_values> values;
  };

  // One batch on its way: its samples and the bits the helper makes of them.
  struct batch final : crew_job {
    batch(pipelined_encoder& owner, std::size_t capacity) : owner(owner), bits(capacity) {}
    void run(unsigned worker) noexcept override;

    pipelined_encoder& owner;
    std::uint64_t ticket = 0;  // its turn at the reconstruction
    std::size_t count = 0;
    std::size_t blocks = 0;
    std::uint32_t coded_before = 0;
    std::uint64_t bit_count = 0;
    batch_bytes bits;
    std::array<std::uint8_t, job_values> samples;
  };

  // Replaces the helpers and the batches; nothing may be on its way.
  void make_crew(unsigned threads);
  // Quantises the batch's blocks, transformed into `space`, once every
  // earlier batch has.
  void quantise_in_turn(batch& b, workspace& space);
  // Posts the batch being gathered, with its ticket.
  void hand_on();
  // What takes a finished batch back: its bits go to `out`, its blocks'
  // counts to `progress`.
  struct appender {
    void operator()(batch& done) const;
    bit_writer& out;
    progress_listener& progress;
    std::uint16_t n;
  };

  block_encoder coder_;
  std::size_t job_samples_;
  turnstile quantiser_turn_;
  std::vector<std::unique_ptr<workspace>> workspaces_;  // one per thread of the crew
  job_ring<batch> ring_;  // last, so that its helpers stop before the rest goes
};

}  // namespace zovik
