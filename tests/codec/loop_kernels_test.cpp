// Every path's loop kernels against the scalar definitions they stand for,
// over values chosen to hit the edges: the ends of the 32-bit range, the
// wraps of the 16-bit steps, the clipping bounds, and rows of every length
// up to a few steps so that each kernel's last, partial step is met at
// every offset.
#include "codec/loop_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/quantise.h"
#include "codec/sample_mapping.h"

namespace zovik {
namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

std::vector<simd_path> paths_here() {
  std::vector<simd_path> paths;
  for (const simd_path path : all_simd_paths)
    if (runs_here(path)) paths.push_back(path);
  return paths;
}

// Raw values near every edge the arithmetic has, then random ones.
std::vector<std::int32_t> edge_raws(std::size_t random_count) {
  std::vector<std::int32_t> raws;
  const std::int32_t centres[] = {0, int32_min, int32_max, 1024, -1024, 8 * 32767, 8 * -32768, 8 * 127, 8 * -128,
                                  8 * 128, 8 * -129, 0x20000, -0x20000, 1 << 24, -(1 << 24), 1 << 28, -(1 << 28)};
  for (const std::int32_t centre : centres)
    for (std::int32_t delta = -12; delta <= 12; ++delta)
      raws.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(centre) + static_cast<std::uint32_t>(delta)));
  std::mt19937 random(7);
  for (std::size_t k = 0; k < random_count; ++k) raws.push_back(static_cast<std::int32_t>(random()));
  return raws;
}

std::vector<fixed> as_fixed(const std::vector<std::int32_t>& raws) {
  std::vector<fixed> values;
  for (const std::int32_t raw : raws) values.push_back(fixed::from_raw(raw));
  return values;
}

// Runs `check(offset, n)` over rows of every length from 1 to 80 at a few
// offsets into the value list, and once over the whole list.
template <typename Check>
void over_rows(std::size_t total, Check check) {
  for (std::size_t n = 1; n <= 80 && n <= total; ++n)
    for (const std::size_t offset : {std::size_t{0}, total / 3, total - n}) check(offset, n);
  check(0, total);
}

TEST(LoopKernels, MapEverySampleAsTheScalarDefinitionDoes) {
  std::vector<std::uint8_t> samples;
  for (int round = 0; round < 3; ++round)
    for (int s = 0; s < 256; ++s) samples.push_back(static_cast<std::uint8_t>((s * 37 + round) & 255));
  for (const simd_path path : paths_here()) {
    const loop_kernels& kernels = loop_kernels_for(path);
    over_rows(samples.size(), [&](std::size_t offset, std::size_t n) {
      std::vector<fixed> got(n + 1, fixed::from_raw(0x5a5a5a5a));
      kernels.signal_from_samples(samples.data() + offset, n, got.data());
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(got[i].raw, sample_to_fixed(samples[offset + i]).raw) << name_of(path) << " n " << n << " at " << i;
      ASSERT_EQ(got[n].raw, 0x5a5a5a5a) << name_of(path) << ": written past the end, n " << n;
    });
  }
}

TEST(LoopKernels, QuantiseAndTrackTheReconstructionAsTheScalarDefinitionDoes) {
  const std::vector<fixed> coefficients = as_fixed(edge_raws(4000));
  // The reconstructions: the same edges in another order, so that the
  // differences wrap both ways.
  std::vector<std::int32_t> reversed = edge_raws(4000);
  std::reverse(reversed.begin(), reversed.end());
  const std::vector<fixed> reconstructions = as_fixed(reversed);
  for (const simd_path path : paths_here()) {
    const loop_kernels& kernels = loop_kernels_for(path);
    over_rows(coefficients.size(), [&](std::size_t offset, std::size_t n) {
      std::vector<fixed> got_reconstruction(reconstructions.begin() + offset, reconstructions.begin() + offset + n);
      std::vector<std::int16_t> got(n + 1, 0x5a5a);
      kernels.quantise_row(coefficients.data() + offset, got_reconstruction.data(), got.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        fixed expected_reconstruction = reconstructions[offset + i];
        const std::int16_t expected = quantise(coefficients[offset + i], expected_reconstruction);
        ASSERT_EQ(got[i], expected) << name_of(path) << " n " << n << " at " << i;
        ASSERT_EQ(got_reconstruction[i].raw, expected_reconstruction.raw) << name_of(path) << " n " << n << " at " << i;
      }
      ASSERT_EQ(got[n], 0x5a5a) << name_of(path) << ": written past the end, n " << n;
    });
  }
}

TEST(LoopKernels, AddEveryRowValueToTheRunningCoefficientsAsTheScalarDefinitionDoes) {
  // Every 16-bit row value, over running coefficients at the edges, so that
  // both 16-bit wraps of the step and the 32-bit wrap of the sum are met.
  std::vector<std::int16_t> row;
  for (std::int32_t v = -32768; v <= 32767; ++v) row.push_back(static_cast<std::int16_t>(v));
  const std::vector<std::int32_t> edges = edge_raws(0);
  std::vector<fixed> running;
  for (std::size_t i = 0; i < row.size(); ++i) running.push_back(fixed::from_raw(edges[i % edges.size()]));
  for (const simd_path path : paths_here()) {
    const loop_kernels& kernels = loop_kernels_for(path);
    over_rows(row.size(), [&](std::size_t offset, std::size_t n) {
      std::vector<fixed> got(running.begin() + offset, running.begin() + offset + n);
      std::vector<fixed> copy(n + 1, fixed::from_raw(0x5a5a5a5a));
      kernels.accumulate_row(got.data(), row.data() + offset, copy.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t expected = wrap_add(running[offset + i].raw, dequantised_step(row[offset + i]));
        ASSERT_EQ(got[i].raw, expected) << name_of(path) << " n " << n << " at " << i;
        ASSERT_EQ(copy[i].raw, expected) << name_of(path) << " n " << n << " at " << i;
      }
      ASSERT_EQ(copy[n].raw, 0x5a5a5a5a) << name_of(path) << ": written past the end, n " << n;
    });
  }
}

TEST(LoopKernels, TurnSignalsIntoSamplesAsTheScalarDefinitionDoes) {
  // Around the clipping bounds, their 16-bit wraps and the 32-bit ends.
  const std::vector<fixed> signal = as_fixed(edge_raws(4000));
  for (const simd_path path : paths_here()) {
    const loop_kernels& kernels = loop_kernels_for(path);
    over_rows(signal.size(), [&](std::size_t offset, std::size_t n) {
      std::vector<std::uint8_t> got(n + 1, 0x5a);
      kernels.samples_from_signal(signal.data() + offset, n, got.data());
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(got[i], fixed_to_sample(signal[offset + i])) << name_of(path) << " n " << n << " at " << i;
      ASSERT_EQ(got[n], 0x5a) << name_of(path) << ": written past the end, n " << n;
    });
  }
}

// The scalar definitions themselves at the points the vector forms rely on.
TEST(LoopKernels, ScalarDefinitionsHoldAtTheirWorkedPoints) {
  EXPECT_EQ(sample_to_fixed(0).raw, -1024);   // -1.0
  EXPECT_EQ(sample_to_fixed(255).raw, 1016);  // 127/128
  EXPECT_EQ(fixed_to_sample(fixed::from_raw(1016)), 255);
  EXPECT_EQ(fixed_to_sample(fixed::from_raw(-1025)), 0);        // -129 / 128 clips
  EXPECT_EQ(fixed_to_sample(fixed::from_raw(8 * 32767)), 0);    // 32767 + 128 wraps below 0
  EXPECT_EQ(dequantised_step(0), -1024);                         // (0 - 128) * 8
  EXPECT_EQ(dequantised_step(-32768), 0xfc00 - 0x10000);         // wraps: (-32896 mod 2^16) * 8
}

// A whole coder on each path, transform and loops together: the same
// stream from the same samples, and the same samples back from it, at the
// fast transform's size and at direct ones whose rows end inside a step.
TEST(LoopKernels, EveryPathCodesAndDecodesTheSameBytes) {
  // A loud chirp with clipping and a quiet stretch: large values, runs of
  // zeros and the end tokens all occur.
  std::vector<std::uint8_t> samples(9000);
  std::mt19937 random(3);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i);
    const double level = i < 6000 ? 300.0 * std::sin(t * t / 4e4) : 2.0 * std::sin(t / 9.0);
    const double noisy = level + static_cast<double>(random() % 5);
    samples[i] = static_cast<std::uint8_t>(std::clamp(128.0 + noisy, 0.0, 255.0));
  }
  for (const std::uint16_t n : {std::uint16_t{1}, std::uint16_t{37}, std::uint16_t{255}, std::uint16_t{256}}) {
    std::vector<std::uint8_t> reference_stream, reference_samples;
    for (const simd_path path : paths_here()) {
      memory_sink stream;
      {
        block_encoder encoder(n, path);
        ASSERT_TRUE(encoder.ok());
        bit_writer writer(stream);
        no_progress quiet;
        for (std::size_t at = 0; at < samples.size(); at += encoder.batch_samples())
          encoder.encode(samples.data() + at, std::min(encoder.batch_samples(), samples.size() - at), writer, quiet);
      }
      memory_source in(stream.bytes().data(), stream.bytes().size());
      bit_reader reader(in);
      memory_sink decoded;
      block_decoder decoder(n, static_cast<std::uint32_t>(samples.size()), path);
      no_progress quiet;
      while (decoder.decode(reader, decoded, quiet)) {
      }
      decoder.pad(decoded);
      if (reference_stream.empty()) {
        reference_stream = stream.bytes();
        reference_samples = decoded.bytes();
        ASSERT_EQ(reference_samples.size(), samples.size()) << "n " << n;
      } else {
        EXPECT_EQ(stream.bytes(), reference_stream) << name_of(path) << " n " << n;
        EXPECT_EQ(decoded.bytes(), reference_samples) << name_of(path) << " n " << n;
      }
    }
  }
}

}  // namespace
}  // namespace zovik
