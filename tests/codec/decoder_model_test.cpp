#include "codec/decoder_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "transform/cosine.h"

namespace zovik {
namespace {

constexpr double pi = 3.141592653589793;

// Row i of the ideal inverse at size n, as its definition reads: the
// correctly rounded cos((2k + 1) i pi / 2n) of the angle reduced by whole
// turns, scaled by cos(pi/4) in the first row of a fast size, as floats;
// the weight is the float of the squares summed in doubles.
struct ideal_row {
  std::vector<float> basis;
  float weight;
};

ideal_row ideal(int n, int i, bool fast) {
  const double scale = (i == 0 && fast) ? correctly_rounded_cos(pi / 4) : 1.0;
  ideal_row row{std::vector<float>(static_cast<std::size_t>(n)), 0};
  double squares = 0;
  for (int k = 0; k < n; ++k) {
    const int residue = (2 * k + 1) * i % (4 * n);
    const double value = scale * correctly_rounded_cos(static_cast<double>(residue) * pi / (2.0 * n));
    row.basis[static_cast<std::size_t>(k)] = static_cast<float>(value);
    squares += value * value;
  }
  row.weight = static_cast<float>(squares);
  return row;
}

// Every size, every entry of both copies and every weight: the model's
// quicker cosines must leave no float of it other than the definition's.
TEST(DecoderModel, EveryEntryAndWeightIsTheDefinitions) {
  for (int n = 1; n <= 256; ++n) {
    const decoder_model model(static_cast<std::uint16_t>(n));
    ASSERT_TRUE(model.ok());
    for (int i = 0; i < n; ++i) {
      const ideal_row row = ideal(n, i, model.is_fast());
      ASSERT_EQ(model.weight(i), row.weight) << "N = " << n << ", row " << i;
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(model.basis(i)[k], row.basis[static_cast<std::size_t>(k)]) << "N = " << n << ", " << i << ", " << k;
        ASSERT_EQ(model.column(k)[i], row.basis[static_cast<std::size_t>(k)]) << "N = " << n << ", " << i << ", " << k;
      }
    }
  }
}

// The rows are orthogonal with squared lengths n / 2 (n for the first row
// of a direct size, whose entries are all 1; n / 2 too for a fast size,
// whose first row is scaled by cos(pi/4)): the weights are those lengths.
TEST(DecoderModel, WeightsAreTheRowsSquaredLengths) {
  for (const int n : {1, 2, 3, 96, 128, 160, 192, 224, 255, 256}) {
    const decoder_model model(static_cast<std::uint16_t>(n));
    ASSERT_TRUE(model.ok());
    for (int i = 0; i < n; ++i) {
      const double expected = (i == 0 && !model.is_fast()) ? n : n / 2.0;
      EXPECT_NEAR(model.weight(i), expected, expected * 1e-6) << "N = " << n << ", row " << i;
    }
  }
}

}  // namespace
}  // namespace zovik
