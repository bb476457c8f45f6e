// How audible an error in each coefficient of a block is: a masking
// threshold from the block's own spectrum, for a search that weighs each
// coefficient's squared error by it instead of counting every error alike.
//
// The spectrum is the block's transform coefficients, gathered into the
// critical bands of hearing (Zwicker's, about one Bark each). Each band's
// energy masks its neighbours through a spreading function that falls
// 27 dB per band toward lower frequencies and 12 dB per band toward higher
// ones; the threshold of a band is what reaches it, 6 dB down, and never
// less than the threshold in quiet (Terhardt's formula at the band's
// centre, with full scale at 92 dB SPL) nor than the band's share of the
// input's own rounding to 8 bits. An error weighs the inverse square root
// of its band's threshold, in squared 8-bit steps per sample: halfway
// between counting every error alike and the full inverse, which would give
// up the loud bands to perfect the faint ones. The scale is the same in
// every block, so a quiet block's errors weigh more than a loud one's, as
// they are heard more; a threshold of one squared step weighs 1. The first
// coefficient, which moves a whole block alike and clicks at its edges,
// always weighs 1, and so does every coefficient of a block too faint to
// have a spectrum (pauses have their own handling, residue_price.h).
//
// Tables come from constants and the four operations, and the weights from
// those and square roots, which every platform rounds alike.
#pragma once

#include <array>
#include <cstdint>

#include "common/window.h"

namespace zovik {

// What the tuned encoder's search counts as error: every squared error
// alike (the signal-to-noise ratio), or each weighed by its audibility.
enum class tune_for : std::uint8_t { snr, perceptual };

// The search's error and what the masking needs to know of the input.
struct error_weighting {
  tune_for tune = tune_for::snr;
  std::uint32_t sample_rate = 8000;
};

class masking_model {
 public:
  // Critical bands up to 15.5 kHz, and one above.
  static constexpr int band_count = 25;

  // For blocks of n coefficients (1..256) at `sample_rate` samples a second.
  masking_model(std::uint16_t n, std::uint32_t sample_rate);

  // The weight of each coefficient's squared error for the block whose
  // coefficients are `coefficients` (quantiser steps), a step of each of
  // which puts `energy[i]` squared 8-bit steps into the block's samples.
  void weigh(const float* coefficients, const float* energy, float* weights) const;

  // The critical band of coefficient i.
  int band_of(int i) const { return band_of_[i]; }

 private:
  std::uint16_t n_;
  std::array<std::uint8_t, max_window_size> band_of_{};
  std::array<int, band_count> count_{};                          // coefficients in each band
  std::array<double, band_count> quiet_{};                           // threshold in quiet, squared steps per sample
  std::array<std::array<double, band_count>, band_count> spread_{};  // [masker][masked]
};

}  // namespace zovik
