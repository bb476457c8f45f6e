// Per-block cost of the transforms on each processor path this machine
// runs, for one block per call (as the codec calls them today) and for a
// batch of transform_batch blocks per call, and of the plain one-block
// references that the tests compare them with: the word interpreter for the
// fast pair, the sums written out plainly for the direct pair (N = 255 and
// 96). The "per_block" counter is the time of one block; the label names
// the path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "testing/direct_reference.h"
#include "testing/program_interpreter.h"
#include "transform/dct256_programs.h"
#include "transform/direct_dct.h"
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

// The word interpreter on one block per iteration; the forward program's
// run includes the scaling by 2/256. Its working array is refilled each
// time, since the programs overwrite it.
void reference_program(benchmark::State& state, const zovik::dct256_words& program, bool scale) {
  state.SetLabel("reference");
  const auto block = sample_blocks(256, 1);
  std::vector<fixed> S(256), D(256);
  for (auto _ : state) {
    S = block;
    zovik::interpret_program(program.data(), S.data(), D.data());
    if (scale)
      for (auto& d : D) d = fixed(2.0 / 256) * d;
    benchmark::DoNotOptimize(D.data());
    benchmark::ClobberMemory();
  }
  count_blocks(state, 1);
}

void fast_forward_reference(benchmark::State& state) { reference_program(state, zovik::dct256_program, true); }
void fast_inverse_reference(benchmark::State& state) { reference_program(state, zovik::idct256_program, false); }

// Arguments: the window size, the path, the blocks per call. The inverse
// runs on coefficients of sample blocks, as the decoder sees them.
void direct_transform(benchmark::State& state, bool forward) {
  const auto n = static_cast<int>(state.range(0));
  const auto path = static_cast<simd_path>(state.range(1));
  const auto blocks = static_cast<std::size_t>(state.range(2));
  if (!use_path(state, path)) return;
  const zovik::direct_dct_pair pair(n, path);
  if (!pair.ok()) return state.SkipWithError("no memory for the cosine table");
  auto in = sample_blocks(std::size_t(n), blocks);
  std::vector<fixed> out(in.size());
  if (!forward) pair.forward(in.data(), in.data(), blocks);
  for (auto _ : state) {
    if (forward) {
      pair.forward(in.data(), out.data(), blocks);
    } else {
      pair.inverse(in.data(), out.data(), blocks);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_blocks(state, blocks);
}

void direct_forward(benchmark::State& state) { direct_transform(state, true); }
void direct_inverse(benchmark::State& state) { direct_transform(state, false); }

// Argument: the window size.
void direct_reference(benchmark::State& state, bool forward) {
  const auto n = static_cast<int>(state.range(0));
  state.SetLabel("reference");
  const zovik::direct_dct_pair pair(n);
  if (!pair.ok()) return state.SkipWithError("no memory for the cosine table");
  auto in = sample_blocks(std::size_t(n), 1);
  std::vector<fixed> out(in.size());
  if (!forward) pair.forward(in.data(), in.data(), 1);
  for (auto _ : state) {
    if (forward) {
      zovik::plain_direct_dct(pair.table(), in.data(), out.data());
    } else {
      zovik::plain_direct_idct(pair.table(), in.data(), out.data());
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_blocks(state, 1);
}

void direct_forward_reference(benchmark::State& state) { direct_reference(state, true); }
void direct_inverse_reference(benchmark::State& state) { direct_reference(state, false); }

constexpr std::int64_t direct_sizes[] = {255, 96};

void paths_and_batches(benchmark::internal::Benchmark* b) {
  b->ArgNames({"path", "blocks"});
  for (const simd_path path : zovik::all_simd_paths)
    for (const std::int64_t blocks : {std::int64_t{1}, std::int64_t{zovik::transform_batch}})
      b->Args({static_cast<std::int64_t>(path), blocks});
}

void sizes_paths_and_batches(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "path", "blocks"});
  for (const std::int64_t n : direct_sizes)
    for (const simd_path path : zovik::all_simd_paths)
      for (const std::int64_t blocks : {std::int64_t{1}, std::int64_t{zovik::transform_batch}})
        b->Args({n, static_cast<std::int64_t>(path), blocks});
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n"});
  for (const std::int64_t n : direct_sizes) b->Arg(n);
}

BENCHMARK(fast_forward)->Apply(paths_and_batches);
BENCHMARK(fast_inverse)->Apply(paths_and_batches);
BENCHMARK(fast_forward_reference);
BENCHMARK(fast_inverse_reference);
BENCHMARK(direct_forward)->Apply(sizes_paths_and_batches);
BENCHMARK(direct_inverse)->Apply(sizes_paths_and_batches);
BENCHMARK(direct_forward_reference)->Apply(sizes);
BENCHMARK(direct_inverse_reference)->Apply(sizes);

}  // namespace
