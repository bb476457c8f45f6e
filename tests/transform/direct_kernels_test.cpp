// The direct transforms' sums of every path, called directly on tables and
// values that no cosine table holds: entries of +-1024 and inputs of -32768
// and 32767 push every partial sum to the edge of its range, and the edges
// of the split of a value (multiples of 1024 and the values 512 apart from
// them) meet every case of its two parts. The narrow sums take values of
// -1024 to 1023 only, with terms of up to 1024 in size.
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

// The narrow sums as their contract defines them: down the columns of the
// table, over blocks of n values.
std::vector<std::int32_t> defined_column_sums(const std::vector<std::int16_t>& table, std::size_t n, std::size_t stride,
                                              const std::vector<fixed>& in, std::size_t blocks) {
  std::vector<std::int32_t> out(blocks * n);
  for (std::size_t b = 0; b < blocks; ++b)
    for (std::size_t k = 0; k < n; ++k) {
      std::int64_t sum = 0;
      for (std::size_t j = 0; j < n; ++j) {
        const std::int64_t product = std::int64_t{in[b * n + j].raw} * table[j * stride + k];
        sum += product >= 0 ? product / 1024 : -((-product + 1023) / 1024);  // floor
      }
      out[b * n + k] = static_cast<std::int32_t>(sum);
    }
  return out;
}

enum class narrow_fill { largest_terms, smallest_terms, largest_quiet_terms, edges, quiet_edges, random, sparse };

struct narrow_case {
  const char* name;
  std::size_t n, stride, blocks;
  narrow_fill how;
};

// largest_terms: every value -1024 and every entry -1024, so that every term
// is +1024, the most a 16-bit lane may gather 31 of; smallest_terms the
// same with entries +1024, every term -1024. largest_quiet_terms: values of
// -512, the least of a quiet batch, and entries of -1024, every term +512,
// the most a lane may gather 63 of. Edges mixes the ends of the range with
// entries of +-1024 and +-1023, quiet_edges the ends of the quiet range;
// sparse leaves most indices zero in every block, which the sums skip.
void fill_narrow_case(const narrow_case& c, std::mt19937& rng, std::vector<std::int16_t>& table, std::vector<fixed>& in) {
  constexpr std::int32_t edge_narrow_values[] = {-1024, 1023, -1023, 1022, -1, 1, 0, 512, -512, 1016, -1016};
  constexpr std::int32_t edge_quiet_values[] = {-512, 511, -511, 510, -1, 1, 0, 256, -256};
  table.assign(c.n * c.stride, 0);
  in.assign(c.blocks * c.n, fixed(0));
  std::uniform_int_distribution<int> value(-1024, 1023), entry(-1024, 1024);
  for (std::size_t j = 0; j < c.n; ++j)
    for (std::size_t k = 0; k < c.n; ++k) {
      std::int16_t& e = table[j * c.stride + k];
      switch (c.how) {
        case narrow_fill::largest_terms:
        case narrow_fill::largest_quiet_terms: e = -1024; break;
        case narrow_fill::smallest_terms: e = 1024; break;
        case narrow_fill::edges:
        case narrow_fill::quiet_edges: e = edge_entries[rng() % 4]; break;
        case narrow_fill::random:
        case narrow_fill::sparse: e = static_cast<std::int16_t>(entry(rng)); break;
      }
    }
  for (fixed& v : in) {
    switch (c.how) {
      case narrow_fill::largest_terms:
      case narrow_fill::smallest_terms: v = fixed::from_raw(-1024); break;
      case narrow_fill::largest_quiet_terms: v = fixed::from_raw(-512); break;
      case narrow_fill::edges: v = fixed::from_raw(edge_narrow_values[rng() % std::size(edge_narrow_values)]); break;
      case narrow_fill::quiet_edges: v = fixed::from_raw(edge_quiet_values[rng() % std::size(edge_quiet_values)]); break;
      case narrow_fill::random: v = fixed::from_raw(value(rng)); break;
      case narrow_fill::sparse: v = fixed::from_raw(rng() % 23 == 0 ? value(rng) : 0); break;
    }
  }
}

TEST_P(direct_kernels, NarrowSumsMatchTheirDefinitionAtTheEdgesOfTheirRange) {
  const detail::transform_kernels& kernels = detail::kernels_for(GetParam());
  const std::size_t unit = direct_cos_table::row_unit;
  const narrow_case cases[] = {
      {"largest terms, full rows", 256, 256, 32, narrow_fill::largest_terms},
      {"smallest terms, odd size", 255, 256, 32, narrow_fill::smallest_terms},
      {"largest quiet terms, full rows", 256, 256, 32, narrow_fill::largest_quiet_terms},
      {"edges, one block", 255, 256, 1, narrow_fill::edges},
      {"quiet edges, blocks past a whole number of tiles", 255, 256, 13, narrow_fill::quiet_edges},
      {"quiet edges, short rows", 33, 2 * unit, 4, narrow_fill::quiet_edges},
      {"edges, blocks past a whole number of tiles", 224, 7 * unit, 19, narrow_fill::edges},
      {"random, short rows", 37, 2 * unit, 9, narrow_fill::random},
      {"random, one value", 1, unit, 5, narrow_fill::random},
      {"random, rows of one vector unit", 30, unit, 12, narrow_fill::random},
      {"sparse, full batch", 160, 5 * unit, 32, narrow_fill::sparse},
  };
  std::mt19937 rng(91);
  for (const auto& c : cases) {
    std::vector<std::int16_t> table;
    std::vector<fixed> in;
    fill_narrow_case(c, rng, table, in);
    std::vector<fixed> out(c.blocks * c.n + 1, fixed::from_raw(-7));
    ASSERT_TRUE(kernels.narrow_sums(table.data(), c.n, c.stride, in.data(), c.blocks, out.data())) << c.name;
    const auto expected = defined_column_sums(table, c.n, c.stride, in, c.blocks);
    EXPECT_EQ(transform_testing::raw_values(out.data(), c.blocks * c.n), expected) << c.name;
    EXPECT_EQ(out.back().raw, -7) << c.name << ": wrote past its blocks";
    // In place, as the transforms call them.
    ASSERT_TRUE(kernels.narrow_sums(table.data(), c.n, c.stride, in.data(), c.blocks, in.data())) << c.name;
    EXPECT_EQ(transform_testing::raw_values(in.data(), c.blocks * c.n), expected) << c.name << ", in place";
  }
}

// Every one of n terms is x e / 1024 exactly for x = -1024 or -512 and e =
// +-1024: the sums are x e n / 1024, past what 16 bits hold once n > 31
// (x = -1024) or n > 63 (x = -512).
TEST_P(direct_kernels, NarrowSumsOfTheLargestTermsAreWhole) {
  const detail::transform_kernels& kernels = detail::kernels_for(GetParam());
  for (const std::int32_t value : {-1024, -512})
    for (const std::int16_t entry : {-1024, 1024}) {
      const std::size_t n = 255, stride = 256, blocks = 9;
      const std::vector<std::int16_t> table(n * stride, entry);
      const std::vector<fixed> in(blocks * n, fixed::from_raw(value));
      std::vector<fixed> out(blocks * n);
      ASSERT_TRUE(kernels.narrow_sums(table.data(), n, stride, in.data(), blocks, out.data()));
      const std::int32_t each = value * entry / 1024 * 255;
      EXPECT_EQ(transform_testing::raw_values(out.data(), blocks * n), std::vector<std::int32_t>(blocks * n, each))
          << "values " << value << ", entries " << entry;
    }
}

// Quiet blocks with a loud value in a few: at the end of the 24th block, in
// the 33rd and in the last. The paths group the blocks by four or eight, so
// its groups meet both kinds, and a group with one loud value must not be
// taken for quiet.
TEST_P(direct_kernels, NarrowSumsOfQuietAndLoudGroupsInOneCall) {
  const detail::transform_kernels& kernels = detail::kernels_for(GetParam());
  const std::size_t n = 100, stride = 4 * direct_cos_table::row_unit, blocks = 41;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> entry(-1024, 1024), quiet(-512, 511);
  std::vector<std::int16_t> table(n * stride, 0);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = 0; k < n; ++k) table[j * stride + k] = static_cast<std::int16_t>(entry(rng));
  std::vector<fixed> in(blocks * n);
  for (fixed& v : in) v = fixed::from_raw(quiet(rng));
  in[24 * n - 1] = fixed::from_raw(-1024);
  in[32 * n + 7] = fixed::from_raw(1023);
  in[blocks * n - 1] = fixed::from_raw(-513);
  std::vector<fixed> out(blocks * n);
  ASSERT_TRUE(kernels.narrow_sums(table.data(), n, stride, in.data(), blocks, out.data()));
  EXPECT_EQ(transform_testing::raw_values(out.data(), blocks * n), defined_column_sums(table, n, stride, in, blocks));
}

// One value just outside the range, anywhere in the blocks, and the sums
// refuse the whole call.
TEST_P(direct_kernels, NarrowSumsRefuseValuesOutsideTheirRange) {
  const detail::transform_kernels& kernels = detail::kernels_for(GetParam());
  const std::size_t n = 37, stride = 2 * direct_cos_table::row_unit, blocks = 11;
  const std::vector<std::int16_t> table(n * stride, 1000);
  for (const std::int32_t outside : {-1025, 1024, -32768, 32767, INT32_MIN, INT32_MAX}) {
    for (const std::size_t at : {std::size_t{0}, n * 5 + 3, n * blocks - 1}) {
      std::vector<fixed> in(blocks * n, fixed::from_raw(1023));
      in[at] = fixed::from_raw(outside);
      std::vector<fixed> out(blocks * n, fixed::from_raw(-7));
      EXPECT_FALSE(kernels.narrow_sums(table.data(), n, stride, in.data(), blocks, out.data()))
          << outside << " at " << at;
      EXPECT_EQ(out, std::vector<fixed>(blocks * n, fixed::from_raw(-7))) << outside << " at " << at;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, direct_kernels, ::testing::ValuesIn(transform_testing::paths_here()),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace zovik
