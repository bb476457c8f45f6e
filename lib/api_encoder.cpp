// The encoder handle and the one-call encoder.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <new>
#include <optional>

#include "api_status.h"
#include "callback_streams.h"
#include "codec/constant_lambda_plan.h"
#include "codec/exact_logarithm.h"
#include "codec/sample_encoder.h"
#include "codec/tuned_encoder.h"
#include "growing_buffer.h"
#include "common/window.h"
#include "zovik.h"

// The coder writes to the sink inside this handle, so the handle must stay where it was built. The
// sink is declared before the coder and is therefore destroyed after it.
struct zovik_encoder {
  zovik_encoder(zovik_write_fn write, void* user) : sink(write, user) {}

  // Meaningful only once the coder has failed: what was not a lack of memory is taken for a failed
  // write.
  int failure() const { return coder->out_of_memory() ? ZOVIK_ERR_NO_MEMORY : ZOVIK_ERR_WRITE; }

  zovik::callback_sink sink;
  // The historical or the tuned encoder, writing to `sink`.
  std::unique_ptr<zovik::stream_encoder> coder;
  // Set by the first finish, even one that fails, so that a stream is never completed twice.
  bool finished = false;
  // Set when an exception cut a call short: the coder's state is then
  // unknown, and every later call gives this status.
  int fault = ZOVIK_OK;
};

namespace {

// The rates a header can store, 0 excepted: no sound has it.
bool valid_rate(unsigned sample_rate) { return sample_rate >= 1 && sample_rate <= 0xffff; }

// The samples fed so far may not go past what a header can declare.
bool fits(const zovik_encoder& encoder, size_t more) {
  // Subtracting from the limit avoids the overflow that adding `more` to the samples fed could
  // cause. With room for 10 more samples, 10 pass and 11 do not.
  return more <= zovik::stream_encoder::unknown_length - encoder.coder->samples_fed();
}

// A handle around the encoder `make` builds on the handle's sink, with its
// start written; null, with the reason in *error, when it cannot be had.
template <typename Make>
zovik_encoder* new_handle(zovik_write_fn write, void* user, int* error, Make make) {
  // Owned here until the end, so each early return below also frees the handle and its coder.
  std::unique_ptr<zovik_encoder> encoder(new (std::nothrow) zovik_encoder(write, user));
  if (encoder) encoder->coder = make(encoder->sink);
  // Covers three failures alike as a lack of memory: the handle, the coder and what the coder
  // allocates for itself.
  if (!encoder || !encoder->coder || !encoder->coder->ok()) {
    zovik::report_status(error, ZOVIK_ERR_NO_MEMORY);
    return nullptr;
  }
  // This can already call the caller's write function, before the caller has the handle. Whatever
  // `user` points to must be ready when a create function is called.
  if (!encoder->coder->start()) {
    zovik::report_status(error, ZOVIK_ERR_WRITE);
    return nullptr;
  }
  zovik::report_status(error, ZOVIK_OK);
  // From here the caller owns the handle and gives it back with zovik_encoder_destroy.
  return encoder.release();
}

// Write callback that collects the stream in memory; -1 tells the encoder that the buffer could
// not grow.
int append(void* user, const unsigned char* bytes, size_t count) {
  return static_cast<zovik::growing_buffer*>(user)->append(bytes, count) ? 0 : -1;
}

// Feeds `count` samples to a new encoder and finishes it, collecting the
// stream in a new buffer.
template <typename Create>
int encode_whole(const unsigned char* samples, size_t count, unsigned char** zk7, size_t* zk7_size, Create create) {
  zovik::clear_output(zk7, zk7_size);
  if (!zk7 || !zk7_size || (!samples && count > 0)) return ZOVIK_ERR_ARGUMENT;
  // Tested before the count is narrowed to 32 bits below, where a larger one would lose its upper
  // bits.
  if (count > zovik::stream_encoder::unknown_length) return ZOVIK_ERR_TOO_LONG;
  zovik::growing_buffer buffer;
  int status = ZOVIK_OK;
  // The count is known beforehand, so it is declared at creation. Creating the encoder may already
  // write to the buffer.
  zovik_encoder* encoder = create(static_cast<uint32_t>(count), append, &buffer, &status);
  if (encoder) {
    status = zovik_encoder_feed(encoder, samples, count);
    if (status == ZOVIK_OK) status = zovik_encoder_finish(encoder, nullptr);
    // The handle goes away on success and failure alike; the stream itself stays in `buffer`.
    zovik_encoder_destroy(encoder);
  }
  // The buffer's own failure, seen by the encoder as a failed write.
  if (buffer.out_of_memory()) return ZOVIK_ERR_NO_MEMORY;
  if (status != ZOVIK_OK) return status;
  *zk7_size = buffer.size();
  *zk7 = buffer.release();
  // Both outputs are put back to empty, so a caller never sees a size without memory.
  if (!*zk7) {
    *zk7_size = 0;
    return ZOVIK_ERR_NO_MEMORY;
  }
  return ZOVIK_OK;
}

// Write callback for trial codings: it adds up the sizes and drops the bytes.
int count_bytes(void* user, const unsigned char*, size_t count) {
  *static_cast<std::uint64_t*>(user) += count;
  return 0;
}

// The core's tuning for a caller's, which must have been checked.
zovik::tuning core_tuning(const zovik_tuning& chosen) {
  zovik::tuning how;
  // Any negative lambda becomes the core's marker for aiming at the historical size, so -0.5 and
  // -1 mean the same.
  how.lambda = chosen.lambda < 0 ? zovik::tuning::historical_size : chosen.lambda;
  // Fits in 16 bits only because the callers have checked the window size.
  how.window_size = static_cast<std::uint16_t>(chosen.window_size);
  // A bit rate counts only together with a negative lambda: lambda -1 with a bit rate of 64 keeps
  // the 64, while lambda 2 with 64 gives 0.
  how.bit_rate = chosen.lambda < 0 ? chosen.bit_rate : 0;
  // Any value other than ZOVIK_TUNE_SNR is treated as perceptual, not refused.
  how.tune = chosen.tune == ZOVIK_TUNE_SNR ? zovik::tune_for::snr : zovik::tune_for::perceptual;
  return how;
}

// One whole coding of the replayed input at `lambda` and `window_size`, its
// bytes counted and dropped; nothing, with the reason in `failure`, when it
// failed.
std::optional<zovik::whole_coding> code_whole(unsigned sample_rate, zovik_tuning at, double lambda,
                                              std::uint16_t window_size, zovik_replay_fn replay, void* user,
                                              int& failure) {
  // `at` is a copy, so the caller's tuning stays as it was for the next trial.
  at.lambda = lambda;
  at.window_size = window_size;
  std::uint64_t bytes = 0;
  // The handle is built by hand and not through a create function, because the figures returned at
  // the end come from the tuned encoder's own type, reached through `coder`. The handle lives on
  // the stack and owns that coder.
  zovik_encoder encoder(count_bytes, &bytes);
  auto* coder = new (std::nothrow) zovik::tuned_encoder(static_cast<std::uint16_t>(sample_rate), core_tuning(at),
                                                        ZOVIK_UNKNOWN_LENGTH, encoder.sink);
  encoder.coder.reset(coder);
  if (!coder || !coder->ok()) {
    failure = ZOVIK_ERR_NO_MEMORY;
    return std::nullopt;
  }
  // The callback feeds the complete input to this handle and returns a status. It must leave
  // finishing and destroying to this function: a finish of its own would make the one below fail
  // with ZOVIK_ERR_FINISHED.
  int status = coder->start() ? replay(user, &encoder) : ZOVIK_ERR_WRITE;
  if (status == ZOVIK_OK) status = zovik_encoder_finish(&encoder, nullptr);
  if (status != ZOVIK_OK) {
    failure = status;
    return std::nullopt;
  }
  // The window size is read from the final header, since 0 may have been passed in to leave the
  // choice to the encoder.
  return zovik::whole_coding{bytes, coder->samples_fed(), coder->final_header().window_size, coder->block_error(),
                             coder->mean_log2_lambda()};
}

// A bit rate is aimed at only when lambda is negative; a lambda of 0 or more takes precedence. No
// tuning at all gives false.
bool plans_a_bit_rate(const zovik_tuning* tuning) { return tuning && tuning->lambda < 0 && tuning->bit_rate > 0; }

// Points at the caller's samples without owning them; they must stay in place while
// zovik_plan_bit_rate runs.
struct held_samples {
  const unsigned char* samples;
  size_t count;
};

// Feeds the same array from its start at each call, so every trial codes the same samples.
int replay_held(void* user, zovik_encoder* encoder) {
  const auto& held = *static_cast<const held_samples*>(user);
  return zovik_encoder_feed(encoder, held.samples, held.count);
}

}  // namespace

extern "C" {

zovik_encoder* zovik_encoder_create(unsigned sample_rate, unsigned window_size, uint32_t expected_samples,
                                    zovik_write_fn write, void* user, int* error) {
  // Checked before the casts below narrow the values to 16 bits: a rate of 65535 passes, 65536 is
  // refused instead of turning into 0.
  if (!write || !valid_rate(sample_rate) || !zovik::is_valid_window_size(window_size)) {
    zovik::report_status(error, ZOVIK_ERR_ARGUMENT);
    return nullptr;
  }
  return zovik::guarded_handle(error, [&] {
    return new_handle(write, user, error, [&](zovik::byte_sink& sink) {
      return std::unique_ptr<zovik::stream_encoder>(new (std::nothrow) zovik::sample_encoder(
          static_cast<std::uint16_t>(sample_rate), static_cast<std::uint16_t>(window_size), expected_samples, sink));
    });
  });
}

zovik_encoder* zovik_encoder_create_tuned(unsigned sample_rate, const zovik_tuning* tuning, uint32_t expected_samples,
                                          zovik_write_fn write, void* user, int* error) {
  // A program built against 4.1.0 hands in only lambda and window_size.
  zovik_tuning early{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL};
  // Only these two fields may be read, as the caller's structure can end after them. The bit rate
  // and the tune keep the values above even if the caller has set them.
  if (tuning) {
    early.lambda = tuning->lambda;
    early.window_size = tuning->window_size;
  }
  return zovik_encoder_create_tuned_ex(sample_rate, &early, expected_samples, write, user, error);
}

zovik_encoder* zovik_encoder_create_tuned_ex(unsigned sample_rate, const zovik_tuning* tuning,
                                             uint32_t expected_samples, zovik_write_fn write, void* user,
                                             int* error) {
  // No tuning means the defaults: the historical size, a window chosen by the encoder, no bit
  // rate, perceptual noise.
  const zovik_tuning chosen = tuning ? *tuning : zovik_tuning{ZOVIK_LAMBDA_HISTORICAL_SIZE, 0, 0, ZOVIK_TUNE_PERCEPTUAL};
  const bool valid_window = chosen.window_size == 0 || zovik::is_valid_window_size(chosen.window_size);
  // A NaN would pass the test for a negative lambda in core_tuning and reach the coder as it is,
  // so infinities and NaN are refused here.
  if (!write || !valid_rate(sample_rate) || !valid_window || !std::isfinite(chosen.lambda)) {
    zovik::report_status(error, ZOVIK_ERR_ARGUMENT);
    return nullptr;
  }
  const zovik::tuning how = core_tuning(chosen);
  return zovik::guarded_handle(error, [&] {
    return new_handle(write, user, error, [&](zovik::byte_sink& sink) {
      return std::unique_ptr<zovik::stream_encoder>(new (std::nothrow) zovik::tuned_encoder(
          static_cast<std::uint16_t>(sample_rate), how, expected_samples, sink));
    });
  });
}

// Codes the samples and may write to the callback during the call. Failures are lasting: a fault
// or a failed coder gives its status again at each later call, without touching the coder.
int zovik_encoder_feed(zovik_encoder* encoder, const unsigned char* samples, size_t count) {
  if (!encoder || (!samples && count > 0)) return ZOVIK_ERR_ARGUMENT;
  if (encoder->finished) return ZOVIK_ERR_FINISHED;
  if (encoder->fault != ZOVIK_OK) return encoder->fault;
  if (encoder->coder->failed()) return encoder->failure();
  // The whole call is refused before any sample is taken, so the encoder can still be fed fewer
  // samples or finished.
  if (!fits(*encoder, count)) return ZOVIK_ERR_TOO_LONG;
  return zovik::guarded(
      [&]() -> int {
        encoder->coder->feed(samples, count);
        return encoder->coder->failed() ? encoder->failure() : ZOVIK_OK;
      },
      &encoder->fault);
}

// Writes what is still pending and, if `header` is not null, hands back the final header. A caller
// who created the encoder with an unknown length puts it over the first bytes of the stream, as
// the true sample count is known only now.
int zovik_encoder_finish(zovik_encoder* encoder, unsigned char header[ZOVIK_HEADER_SIZE]) {
  // Cleared first, so a failed call leaves zeros and not old bytes.
  if (header) std::memset(header, 0, ZOVIK_HEADER_SIZE);
  if (!encoder) return ZOVIK_ERR_ARGUMENT;
  if (encoder->finished) return ZOVIK_ERR_FINISHED;
  // Set before the work, so that an attempt that failed cannot be repeated on a half-finished
  // coder.
  encoder->finished = true;
  if (encoder->fault != ZOVIK_OK) return encoder->fault;
  return zovik::guarded([&]() -> int {
    if (!encoder->coder->finish()) return encoder->failure();
    if (header) {
      const zovik::stream_header_bytes bytes = zovik::pack(encoder->coder->final_header());
      std::memcpy(header, bytes.data(), bytes.size());
    }
    return ZOVIK_OK;
  });
}

int zovik_encoder_set_threads(zovik_encoder* encoder, unsigned threads) {
  if (!encoder) return ZOVIK_ERR_ARGUMENT;
  if (encoder->finished) return ZOVIK_ERR_FINISHED;
  if (encoder->fault != ZOVIK_OK) return encoder->fault;
  if (encoder->coder->failed()) return encoder->failure();
  return zovik::guarded([&]() -> int {
    encoder->coder->set_threads(zovik::thread_count(threads));
    // Changing the threads can make the coder fail, so its state is looked at again afterwards.
    return encoder->coder->failed() ? encoder->failure() : ZOVIK_OK;
  });
}

// Only frees the handle; it does not finish the stream, so anything still pending is lost. Null is
// allowed.
void zovik_encoder_destroy(zovik_encoder* encoder) { delete encoder; }

int zovik_encode(const unsigned char* samples, size_t count, unsigned sample_rate, unsigned window_size,
                 unsigned char** zk7, size_t* zk7_size) {
  return encode_whole(samples, count, zk7, zk7_size,
                      [&](uint32_t expected, zovik_write_fn write, void* user, int* status) {
                        return zovik_encoder_create(sample_rate, window_size, expected, write, user, status);
                      });
}

// Goes through zovik_encoder_create_tuned, so only lambda and window_size of the tuning count; a
// bit rate or tune has no effect here.
int zovik_encode_tuned(const unsigned char* samples, size_t count, unsigned sample_rate, const zovik_tuning* tuning,
                       unsigned char** zk7, size_t* zk7_size) {
  return encode_whole(samples, count, zk7, zk7_size,
                      [&](uint32_t expected, zovik_write_fn write, void* user, int* status) {
                        return zovik_encoder_create_tuned(sample_rate, tuning, expected, write, user, status);
                      });
}

int zovik_encode_tuned_ex(const unsigned char* samples, size_t count, unsigned sample_rate,
                          const zovik_tuning* tuning, unsigned char** zk7, size_t* zk7_size) {
  // The samples are all here, so a bit rate is met by coding them twice.
  zovik_tuning planned{};
  // Planning is skipped for bad arguments, which are left to encode_whole to refuse with the right
  // status.
  if (plans_a_bit_rate(tuning) && zk7 && zk7_size && (samples || count == 0) &&
      count <= zovik::stream_encoder::unknown_length) {
    held_samples held{samples, count};
    const int status = zovik_plan_bit_rate(sample_rate, tuning, replay_held, &held, &planned);
    if (status != ZOVIK_OK) {
      // encode_whole, which otherwise clears the outputs, is not reached on this path.
      zovik::clear_output(zk7, zk7_size);
      return status;
    }
    // From here the planned lambda and window size replace the caller's; `planned` lives until the
    // encoding below is over.
    tuning = &planned;
  }
  return encode_whole(samples, count, zk7, zk7_size,
                      [&](uint32_t expected, zovik_write_fn write, void* user, int* status) {
                        return zovik_encoder_create_tuned_ex(sample_rate, tuning, expected, write, user, status);
                      });
}

// Looks for one lambda and window size that meet the bit rate, by coding the whole input in
// trials. `replay` is called for each trial, so it must be able to start over and feed the same
// samples again; a callback that reads on from where it stopped would spoil the comparison.
int zovik_plan_bit_rate(unsigned sample_rate, const zovik_tuning* tuning, zovik_replay_fn replay, void* user,
                        zovik_tuning* planned) {
  // Copied first, so that tune and bit rate carry over and only lambda and window_size are
  // replaced on success. After a failure `planned` holds the caller's own tuning.
  if (planned && tuning) *planned = *tuning;
  if (!planned || !replay || !plans_a_bit_rate(tuning) || !valid_rate(sample_rate) ||
      !(tuning->window_size == 0 || zovik::is_valid_window_size(tuning->window_size)))
    return ZOVIK_ERR_ARGUMENT;
  return zovik::guarded([&]() -> int {
    int failure = ZOVIK_OK;
    const std::optional<zovik::rate_plan> plan =
        zovik::plan_constant_lambda(sample_rate, tuning->bit_rate, static_cast<std::uint16_t>(tuning->window_size),
                                    [&](double lambda, std::uint16_t window_size) {
                                      // `failure` is shared with the outer function, as an empty
                                      // result alone does not say why a trial failed.
                                      return code_whole(sample_rate, *tuning, lambda, window_size, replay, user,
                                                        failure);
                                    });
    // No plan means that a trial failed, and code_whole has left the reason in `failure`.
    if (!plan) return failure;
    planned->lambda = plan->lambda;
    planned->window_size = plan->window_size;
    return ZOVIK_OK;
  });
}

// Turns a quality from 0 to 10 into a lambda that halves with each step up: 0 gives 4 * 32 = 128,
// 5 gives 4, and 10 gives 4 / 32 = 0.125.
double zovik_quality_lambda(double quality) {
  // Written as a negated range test so that a NaN is caught too. The -1 is no error to the
  // encoders, which read a negative lambda as aiming at the historical size, so a caller has to
  // test for it.
  if (!(quality >= 0 && quality <= 10)) return -1;
  return 4 * zovik::exact_exp2(5 - quality);
}

}  // extern "C"
