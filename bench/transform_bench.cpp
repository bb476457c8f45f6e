// Per-block cost of the transforms on each processor path this machine
// runs, for one block per call (as the codec calls them today) and for a
// batch of transform_batch blocks per call. The "per_block" counter is the
// time of one block; the label names the path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "transform/fast_dct.h"
#include "transform/fixed.h"
#include "transform/simd_path.h"
#include "transform/transform_batch.h"

namespace {

using zovik::fixed;
using zovik::simd_path;

// Samples as the encoder makes them, (s - 128) * 8 raw, `blocks` blocks of n.
std::vector<fixed> sample_blocks(std::size_t n, std::size_t blocks) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_int_distribution<int> sample(0, 255);
  std::vector<fixed> values(n * blocks);
  for (auto& x : values) x = fixed::from_raw((sample(rng) - 128) * 8);
  return values;
}

// Skips a path this processor cannot run, otherwise labels the run with it.
bool use_path(benchmark::State& state, simd_path path) {
  if (!zovik::runs_here(path)) {
    state.SkipWithError("the processor lacks this path");
    return false;
  }
  state.SetLabel(zovik::name_of(path));
  return true;
}

void count_blocks(benchmark::State& state, std::size_t blocks) {
  state.counters["per_block"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// Arguments: the path, the blocks per call.
void fast_forward(benchmark::State& state) {
  const auto path = static_cast<simd_path>(state.range(0));
  const auto blocks = static_cast<std::size_t>(state.range(1));
  if (!use_path(state, path)) return;
  const zovik::fast_dct_pair pair(path);
  const auto in = sample_blocks(256, blocks);
  std::vector<fixed> out(in.size());
  for (auto _ : state) {
    pair.forward(in.data(), out.data(), blocks);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_blocks(state, blocks);
}

void fast_inverse(benchmark::State& state) {
  const auto path = static_cast<simd_path>(state.range(0));
  const auto blocks = static_cast<std::size_t>(state.range(1));
  if (!use_path(state, path)) return;
  const zovik::fast_dct_pair pair(path);
  std::vector<fixed> X(256 * blocks), out(X.size());
  const auto x = sample_blocks(256, blocks);
  pair.forward(x.data(), X.data(), blocks);
  for (auto _ : state) {
    pair.inverse(X.data(), out.data(), blocks);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_blocks(state, blocks);
}

void paths_and_batches(benchmark::internal::Benchmark* b) {
  b->ArgNames({"path", "blocks"});
  for (const simd_path path : zovik::all_simd_paths)
    for (const std::int64_t blocks : {std::int64_t{1}, std::int64_t{zovik::transform_batch}})
      b->Args({static_cast<std::int64_t>(path), blocks});
}

BENCHMARK(fast_forward)->Apply(paths_and_batches);
BENCHMARK(fast_inverse)->Apply(paths_and_batches);

}  // namespace
