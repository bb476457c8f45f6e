// The direct transforms' sums of every path, called directly on tables and
// values that no cosine table holds: entries of +-1024 and inputs of -32768
// and 32767 push every partial sum to the edge of its range, and the edges
// of the split of a value (multiples of 1024 and the values 512 apart from
// them) meet every case of its two parts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "transform/cos_tables.h"
#include "transform/kernels.h"
#include "transform_fixture.h"

namespace zovik {
namespace {

// The sums as the kernels' contract defines them, in 64 bits: with 16-bit
// values and |entries| <= 1024 no product or sum can leave 32 bits.
std::vector<std::int32_t> defined_sums(const std::vector<std::int16_t>& table, std::size_t rows, std::size_t stride,
                                       const std::vector<std::int16_t>& in, std::size_t blocks) {
  std::vector<std::int32_t> out(blocks * rows);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t r = 0; r < rows; ++r) {
      std::int64_t sum = 0;
      for (std::size_t k = 0; k < stride; ++k) {
        const std::int64_t product = std::int64_t{in[b * stride + k]} * table[r * stride + k];
        sum += product >= 0 ? product / 1024 : -((-product + 1023) / 1024);  // floor
      }
      EXPECT_EQ(sum, static_cast<std::int32_t>(sum));
      out[b * rows + r] = static_cast<std::int32_t>(sum);
    }
  return out;
}

// Values near the edges of the split: the extremes, multiples of 1024 and
// the values around 512 past them.
constexpr std::int16_t edge_values[] = {-32768, 32767, -32767, -1024, 1023, 1024, -1025, 511, 512, -512, -513,
                                        31232, 31231, -31233, 0, 1, -1};
constexpr std::int16_t edge_entries[] = {-1024, 1024, -1023, 1023, 512, -512, 1, -1, 0};

enum class fill { most_positive, most_negative, largest_parts, edges, random, sparse };

struct sums_case {
  const char* name;
  std::size_t rows, stride, blocks;
  fill how;
};

// The values and entries of a case: for most_positive every product is
// 32768 * 1024, for most_negative -32768 * 1024, so that each sum is
// +-2^23 (the largest a row of 256 can reach). For largest_parts every value
// is -512, which lies 512 below a multiple of 1024, and every entry -1024:
// each term is 512, the largest a value's part below 1024 can add. For
// sparse, one value in 29 is an edge value and the rest zeros: the split
// kernels skip the parts that are zero in every block of a group, and the
// parts they keep then sit at uneven places.
void fill_case(const sums_case& c, std::mt19937& rng, std::vector<std::int16_t>& table, std::vector<std::int16_t>& in) {
  table.assign(c.rows * c.stride, 0);
  in.assign(c.blocks * c.stride, 0);
  std::uniform_int_distribution<int> value(-32768, 32767), entry(-1024, 1024);
  for (std::size_t i = 0; i < table.size(); ++i) {
    switch (c.how) {
      case fill::most_positive: table[i] = -1024; break;
      case fill::most_negative: table[i] = 1024; break;
      case fill::largest_parts: table[i] = -1024; break;
      case fill::edges: table[i] = edge_entries[rng() % std::size(edge_entries)]; break;
      case fill::random:
      case fill::sparse: table[i] = static_cast<std::int16_t>(entry(rng)); break;
    }
  }
  for (std::size_t i = 0; i < in.size(); ++i) {
    switch (c.how) {
      case fill::most_positive:
      case fill::most_negative: in[i] = -32768; break;
      case fill::largest_parts: in[i] = -512; break;
      case fill::edges: in[i] = edge_values[rng() % std::size(edge_values)]; break;
      case fill::random: in[i] = static_cast<std::int16_t>(rng() % 3 == 0 ? 0 : value(rng)); break;
      case fill::sparse: in[i] = static_cast<std::int16_t>(rng() % 29 == 0 ? edge_values[rng() % std::size(edge_values)] : 0); break;
    }
  }
}

class direct_kernels : public ::testing::TestWithParam<simd_path> {};

TEST_P(direct_kernels, SumsMatchTheirDefinitionAtTheEdgesOfTheirRange) {
  const detail::transform_kernels& kernels = detail::kernels_for(GetParam());
  const std::size_t unit = direct_cos_table::row_unit;
  const sums_case cases[] = {
      {"largest positive sums", 256, 256, 16, fill::most_positive},
      {"largest negative sums", 256, 256, 16, fill::most_negative},
      {"largest parts below 1024", 256, 256, 16, fill::largest_parts},
      {"largest parts, fewer blocks than the split takes", 256, 256, 3, fill::largest_parts},
      {"edges, full batch", 256, 256, 16, fill::edges},
      {"edges, one block", 255, 256, 1, fill::edges},
      {"edges, partial batch, short rows", 37, 2 * unit, 9, fill::edges},
      {"random, odd row count", 7, unit, 5, fill::random},
      {"random, one row", 1, unit, 16, fill::random},
      {"random, rows not a multiple of four", 130, 5 * unit, 12, fill::random},
      {"sparse, full batch", 256, 256, 16, fill::sparse},
      {"sparse, two blocks", 96, 3 * unit, 2, fill::sparse},
  };
  std::mt19937 rng(77);
  for (const auto& c : cases) {
    std::vector<std::int16_t> table, in;
    fill_case(c, rng, table, in);
    std::vector<fixed> out(c.blocks * c.rows + 1, fixed::from_raw(-7));
    kernels.sums_16(table.data(), c.rows, c.stride, in.data(), c.blocks, out.data());
    EXPECT_EQ(transform_testing::raw_values(out.data(), c.blocks * c.rows), defined_sums(table, c.rows, c.stride, in, c.blocks))
        << c.name;
    EXPECT_EQ(out.back().raw, -7) << c.name << ": wrote past its blocks";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, direct_kernels, ::testing::ValuesIn(transform_testing::paths_here()),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace zovik
