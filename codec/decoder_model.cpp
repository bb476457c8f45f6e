#include "codec/decoder_model.h"

#include <new>

#include "transform/cosine.h"

namespace zovik {

decoder_model::decoder_model(std::uint16_t n, simd_path path)
    : n_(n),
      path_(path),
      transform_(n, path),
      basis_(new (std::nothrow) float[static_cast<std::size_t>(n) * n]),
      columns_(new (std::nothrow) float[static_cast<std::size_t>(n) * n]) {
  if (!basis_ || !columns_) return;
  // cos((2k + 1) i pi / 2n) depends on (2k + 1) i modulo 4n only: one
  // period of 4n cosines serves the whole table.
  const double pi = 3.141592653589793;
  const std::size_t period = 4 * static_cast<std::size_t>(n);
  std::unique_ptr<double[]> cosines(new (std::nothrow) double[period]);
  if (!cosines) {
    basis_.reset();
    return;
  }
  for (std::size_t m = 0; m < period; ++m) cosines[m] = cos_for_float(static_cast<double>(m) * pi / (2.0 * n));
  for (int i = 0; i < n; ++i) fill_row(i, cosines.get(), period);
}

// Row i of both copies, and its weight. The entries are floats, so a
// cosine that rounds to the same float as the correctly rounded one does;
// the squares are summed from the doubles, whose sum is the row's squared
// length to the last bit of a float (the floats' own squares sum a unit
// off for many rows).
void decoder_model::fill_row(int i, const double* cosines, std::size_t period) {
  // The fast pair carries the first coefficient scaled by sqrt(2): its
  // inverse weights it by cos(pi/4) where the direct pair weights it by 1.
  const double pi = 3.141592653589793;
  const double scale = (i == 0 && transform_.is_fast()) ? correctly_rounded_cos(pi / 4) : 1.0;
  const std::size_t step = 2 * static_cast<std::size_t>(i) % period;
  std::size_t residue = static_cast<std::size_t>(i) % period;  // (2k + 1) i modulo 4n
  double squares = 0;
  for (int k = 0; k < n_; ++k) {
    const double value = scale * cosines[residue];
    basis_[static_cast<std::size_t>(i) * n_ + k] = static_cast<float>(value);
    columns_[static_cast<std::size_t>(k) * n_ + i] = static_cast<float>(value);
    squares += value * value;
    residue += step;
    if (residue >= period) residue -= period;
  }
  weights_[i] = static_cast<float>(squares);
}

}  // namespace zovik
