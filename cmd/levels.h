// How loud the sound reaching the encoder is. A quiet recording loses most
// of its 8 bits: speech peaking at -26 dBFS uses about 13 of the 256
// steps, and the coded noise is then as loud as the voice. The measure is
// the peak of the 8-bit samples the encoder gets, P = max |s - 128|, in
// dBFS against the 128 steps of a half-wave: 20 log10(P / 128). Below
// -24 dBFS (P of 8 steps or less) the file is warned about, with what
// --normalize would raise it by: the gain that takes the loudest level
// (the folded samples on the 16-bit scale, before the reduction to 8
// bits) to full scale, 20 log10(32767 / L).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zovik::command {

// The factor --normalize scales by: full scale over `level_peak`, the
// loudest level on the 16-bit scale; 1 for silence.
double normalizing_factor(double level_peak);

class level_meter {
 public:
  // The 8-bit samples given to the encoder.
  void take_samples(const std::vector<std::uint8_t>& samples);
  // Levels on the 16-bit scale. They matter only while the samples are
  // quiet: a caller that has the samples first may skip the levels once
  // this is false.
  void take_levels(const float* levels, std::size_t count);
  bool wants_levels() const;

  // The 8-bit peak in dBFS (minus infinity for silence).
  double peak_dbfs() const;
  // The warning for a signal below the threshold that --normalize would
  // raise, or nothing (a loud signal, or digital silence).
  std::optional<std::string> quiet_warning() const;

 private:
  unsigned sample_peak_ = 0;
  double level_peak_ = 0;
};

}  // namespace zovik::command
