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
  for (std::size_t m = 0; m < period; ++m) cosines[m] = correctly_rounded_cos(static_cast<double>(m) * pi / (2.0 * n));
  for (int i = 0; i < n; ++i) {
    // The fast pair carries the first coefficient scaled by sqrt(2): its
    // inverse weights it by cos(pi/4) where the direct pair weights it by 1.
    const double scale = (i == 0 && transform_.is_fast()) ? correctly_rounded_cos(pi / 4) : 1.0;
    double squares = 0;
    for (int k = 0; k < n; ++k) {
      const double value = scale * cosines[static_cast<std::size_t>((2 * k + 1) * i) % period];
      basis_[static_cast<std::size_t>(i) * n + k] = static_cast<float>(value);
      columns_[static_cast<std::size_t>(k) * n + i] = static_cast<float>(value);
      squares += value * value;
    }
    weights_[i] = static_cast<float>(squares);
  }
}

}  // namespace zovik
