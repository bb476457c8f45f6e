/*
 * Feeds mono float levels to libsoxr and passes what it makes to the caller's sink from one reused
 * buffer, so the sink must use or copy the levels before it returns. One object serves one stream:
 * process for each piece in order, then drain once at the end. Errors from the library are thrown
 * as conversion_error.
 */
#include "cmd/resampler.h"

#include <algorithm>
#include <string>

#include "cmd/conversion_error.h"
#include "cmd/soxr_library.h"

namespace zovik::command {

namespace {

void check(soxr_error_t error) {
  if (error != nullptr) throw conversion_error(std::string("cannot resample: ") + error);
}

// Input levels whose output fills at most one piece, and at least one.
std::size_t input_piece_for(std::uint32_t from_rate, std::uint32_t to_rate) {
  // From 8000 to 48000 Hz this is 16384 * 8000 / 48000 = 2730 levels; from 48000 to 8000 Hz it is
  // 98304, clamped to 16384. The product is made in 64 bits because it passes 32 bits from 262144
  // Hz on. to_rate must not be 0.
  const std::uint64_t fitting = std::uint64_t{resampler::largest_piece} * from_rate / to_rate;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(fitting, 1, resampler::largest_piece));
}

}  // namespace

void check_resampling_source(std::uint32_t from_rate) {
  if (from_rate == 0) throw conversion_error("the input declares a sample rate of 0 Hz, which cannot be resampled");
  if (from_rate < lowest_resampled_rate)
    throw conversion_error("the input declares a sample rate of " + std::to_string(from_rate) +
                           " Hz; sounds below " + std::to_string(lowest_resampled_rate) +
                           " Hz are not resampled");
}

resampler::resampler(std::uint32_t from_rate, std::uint32_t to_rate)
    : input_piece_(input_piece_for(from_rate, to_rate)), piece_(largest_piece) {
  check_resampling_source(from_rate);
  soxr_error_t error = nullptr;
  const soxr_functions& library = soxr();
  const soxr_io_spec_t io = library.io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = library.quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = library.runtime_spec(1);
  state_ = library.create(from_rate, to_rate, 1, &error, &io, &quality, &runtime);
  check(error);
}

resampler::~resampler() {
  if (state_ != nullptr) soxr().destroy(state_);
}

void resampler::process(const float* levels, std::size_t count, const piece_sink& take) {
  // Until all is taken, and then until libsoxr holds less than a piece of
  // output, so that what it keeps between calls stays below a piece too.
  for (;;) {
    std::size_t taken = 0;
    std::size_t made = 0;
    check(soxr().process(state_, levels, std::min(count, input_piece_), &taken, piece_.data(), piece_.size(), &made));
    if (made > 0) take(piece_.data(), made);
    levels += taken;
    count -= taken;
    // A full buffer may mean that more output is waiting, so the loop goes on with a count of 0
    // until a call leaves room in it.
    if (count == 0 && made < piece_.size()) return;
    // Without this, a call that neither takes nor makes anything would repeat forever.
    if (taken == 0 && made == 0) throw conversion_error("cannot resample: the resampler stopped taking input");
  }
}

void resampler::drain(const piece_sink& take) {
  for (;;) {
    std::size_t made = 0;
    // A null input tells libsoxr that the sound has ended, so it gives out what it held back; no
    // more levels may follow.
    check(soxr().process(state_, nullptr, 0, nullptr, piece_.data(), piece_.size(), &made));
    if (made == 0) return;
    take(piece_.data(), made);
  }
}

}  // namespace zovik::command
