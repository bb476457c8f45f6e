// Per-block cost of the four transforms. Every fast transform destroys its
// input, so each iteration first copies the block in (256 words, a small part
// of the figure); the direct transforms run on the same block throughout.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "frontend/program_state.h"
#include "transform/cos_tables.h"
#include "transform/direct_dct.h"
#include "transform/fast_dct.h"
#include "transform/fixed.h"

namespace {

using zovik::fixed;

// Samples as the encoder makes them, (s - 128) * 8 raw.
std::vector<fixed> sample_block(int n) {
  std::mt19937 rng(n);
  std::uniform_int_distribution<int> sample(0, 255);
  std::vector<fixed> block(n);
  for (auto& x : block) x = fixed::from_raw((sample(rng) - 128) * 8);
  return block;
}

// Switches the run to window size n with a fresh cosine table.
void use_window_size(int n) {
  zovik::free_cos(zovik::window_size);
  zovik::window_size = static_cast<std::uint16_t>(n);
}

void fast_dct256(benchmark::State& state) {
  use_window_size(256);
  const auto input = sample_block(256);
  std::vector<fixed> S(256), D(256);
  for (auto _ : state) {
    S = input;
    zovik::fast_dct256(S.data(), D.data());
    benchmark::DoNotOptimize(D.data());
  }
}
BENCHMARK(fast_dct256);

void fast_idct256(benchmark::State& state) {
  use_window_size(256);
  std::vector<fixed> X(256), S(256), D(256);
  auto input = sample_block(256);
  zovik::fast_dct256(input.data(), X.data());
  for (auto _ : state) {
    S = X;
    zovik::fast_idct256(S.data(), D.data());
    benchmark::DoNotOptimize(D.data());
  }
}
BENCHMARK(fast_idct256);

void direct_dct(benchmark::State& state) {
  const int n = int(state.range(0));
  use_window_size(n);
  const auto x = sample_block(n);
  std::vector<fixed> X(n);
  for (auto _ : state) {
    zovik::direct_dct(x.data(), X.data());
    benchmark::DoNotOptimize(X.data());
  }
}
BENCHMARK(direct_dct)->Arg(16)->Arg(136)->Arg(255)->Arg(256);

// Coefficients of a sample block: nearly all of them non-zero, the inverse's
// costly case.
void direct_idct(benchmark::State& state) {
  const int n = int(state.range(0));
  use_window_size(n);
  const auto x = sample_block(n);
  std::vector<fixed> X(n), y(n);
  zovik::direct_dct(x.data(), X.data());
  for (auto _ : state) {
    zovik::direct_idct(X.data(), y.data());
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(direct_idct)->Arg(16)->Arg(136)->Arg(255)->Arg(256);

}  // namespace
