// Throughput of the bit file and the block coder, both directions. The
// blocks look like the encoder's: mostly zeros (128), many +-1 and +-2, an
// occasional larger value, so all token kinds and all three bands occur.
// Figures are coefficients per second (items) and bytes of the coded stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "coding/bity.h"
#include "coding/block_coding.h"
#include "coding/code_tables.h"
#include "frontend/program_state.h"

namespace {

constexpr int blocks_per_round = 64;

std::vector<std::int16_t> typical_blocks(int n) {
  std::mt19937 rng(n);
  std::geometric_distribution<int> size(0.55);
  std::bernoulli_distribution negative(0.5);
  std::vector<std::int16_t> values(static_cast<std::size_t>(n) * blocks_per_round);
  for (std::size_t k = 0; k < values.size(); ++k) {
    // Higher coefficients are quieter: fewer and smaller differences.
    const int index = static_cast<int>(k % n);
    int d = index * 4 < n ? size(rng) : (size(rng) > 1 ? size(rng) / 2 : 0);
    if (negative(rng)) d = -d;
    values[k] = static_cast<std::int16_t>(128 + d);
  }
  return values;
}

std::FILE* encoded(const std::vector<std::int16_t>& blocks, int n) {
  std::FILE* stream = std::tmpfile();
  zovik::window_size = static_cast<std::uint16_t>(n);
  zovik::bity writer;
  writer.attach(stream, "w");
  for (int b = 0; b < blocks_per_round; ++b) zovik::code_block(writer, blocks.data() + b * n);
  writer.flush();
  return stream;
}

void code_blocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> blocks = typical_blocks(n);
  std::FILE* stream = std::tmpfile();
  zovik::window_size = static_cast<std::uint16_t>(n);
  long coded_bytes = 0;
  for (auto _ : state) {
    std::rewind(stream);
    zovik::bity writer;
    writer.attach(stream, "w");
    for (int b = 0; b < blocks_per_round; ++b) zovik::code_block(writer, blocks.data() + b * n);
    writer.flush();
    coded_bytes = writer.byte_count();
  }
  std::fclose(stream);
  state.SetItemsProcessed(state.iterations() * blocks.size());
  state.SetBytesProcessed(state.iterations() * coded_bytes);
  state.counters["bits/coef"] = 8.0 * static_cast<double>(coded_bytes) / static_cast<double>(blocks.size());
}

void decode_blocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> blocks = typical_blocks(n);
  std::FILE* stream = encoded(blocks, n);
  const long coded_bytes = std::ftell(stream);
  std::vector<std::int16_t> out(n);
  zovik::window_size = static_cast<std::uint16_t>(n);
  for (auto _ : state) {
    std::rewind(stream);
    zovik::bity reader;
    reader.attach(stream, "r");
    for (int b = 0; b < blocks_per_round; ++b) zovik::decode_block(reader, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  std::fclose(stream);
  state.SetItemsProcessed(state.iterations() * blocks.size());
  state.SetBytesProcessed(state.iterations() * coded_bytes);
}

// Single-bit reads alone, the step of every tree walk.
void read_single_bits(benchmark::State& state) {
  constexpr int bytes = 1 << 16;
  std::FILE* stream = std::tmpfile();
  for (int k = 0; k < bytes; ++k) std::fputc(k * 37, stream);
  for (auto _ : state) {
    std::rewind(stream);
    zovik::bity reader;
    reader.attach(stream, "r");
    unsigned sum = 0;
    for (int k = 0; k < bytes * 8; ++k) sum += static_cast<unsigned>(reader.read(1));
    benchmark::DoNotOptimize(sum);
  }
  std::fclose(stream);
  state.SetBytesProcessed(state.iterations() * bytes);
}

// Codeword-sized writes, as put_symbol issues them.
void write_codewords(benchmark::State& state) {
  constexpr int symbols = 1 << 16;
  std::FILE* stream = std::tmpfile();
  long written = 0;
  for (auto _ : state) {
    std::rewind(stream);
    zovik::bity writer;
    writer.attach(stream, "w");
    for (int k = 0; k < symbols; ++k) zovik::put_symbol(writer, static_cast<std::int16_t>(k % 257), zovik::low_codes);
    writer.flush();
    written = writer.byte_count();
  }
  std::fclose(stream);
  state.SetItemsProcessed(state.iterations() * symbols);
  state.SetBytesProcessed(state.iterations() * written);
}

BENCHMARK(code_blocks)->Arg(256)->Arg(32);
BENCHMARK(decode_blocks)->Arg(256)->Arg(32);
BENCHMARK(read_single_bits);
BENCHMARK(write_codewords);

}  // namespace
