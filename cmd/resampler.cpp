#include "cmd/resampler.h"

#include <soxr.h>

#include <string>

#include "cmd/conversion_error.h"

namespace zovik::command {

namespace {

// Room for what the filter may release at once besides the piece itself.
constexpr std::size_t slack = 1024;

}  // namespace

resampler::resampler(std::uint32_t from_rate, std::uint32_t to_rate)
    : ratio_(static_cast<double>(to_rate) / from_rate) {
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  state_ = soxr_create(from_rate, to_rate, 1, &error, &io, &quality, &runtime);
  if (error != nullptr) throw conversion_error(std::string("cannot resample: ") + error);
}

resampler::~resampler() { soxr_delete(state_); }

void resampler::process(const float* levels, std::size_t count, std::vector<float>& out) {
  out.clear();
  std::vector<float> piece(static_cast<std::size_t>(static_cast<double>(count) * ratio_) + slack);
  while (count > 0) {
    std::size_t taken = 0;
    std::size_t made = 0;
    if (soxr_error_t error = soxr_process(state_, levels, count, &taken, piece.data(), piece.size(), &made))
      throw conversion_error(std::string("cannot resample: ") + error);
    if (taken == 0 && made == 0) throw conversion_error("cannot resample: the resampler stopped taking input");
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(made));
    levels += taken;
    count -= taken;
  }
}

void resampler::drain(std::vector<float>& out) {
  out.clear();
  std::vector<float> piece(slack * 8);
  for (;;) {
    std::size_t made = 0;
    if (soxr_error_t error = soxr_process(state_, nullptr, 0, nullptr, piece.data(), piece.size(), &made))
      throw conversion_error(std::string("cannot resample: ") + error);
    if (made == 0) return;
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(made));
  }
}

}  // namespace zovik::command
