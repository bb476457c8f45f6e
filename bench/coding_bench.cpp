// Throughput of the bit reader and writer and the block coder, both
// directions. The blocks look like the encoder's: mostly zeros (128), many
// +-1 and +-2, an occasional larger value, so all token kinds and all three
// bands occur. Figures are time per block (s/block), coefficients per
// second (items) and bytes of the coded stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "coding/bit_reader.h"
#include "coding/bit_writer.h"
#include "coding/block_coding.h"
#include "coding/code_tables.h"
#include "common/byte_stream.h"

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

// A sink that keeps the last round's bytes, as a file's buffer would take them.
class memory_sink final : public zovik::byte_sink {
 public:
  bool write(const std::uint8_t* from, std::size_t count) override {
    bytes.insert(bytes.end(), from, from + count);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> encoded(const std::vector<std::int16_t>& blocks, int n) {
  memory_sink sink;
  {
    zovik::bit_writer writer(sink);
    for (int b = 0; b < blocks_per_round; ++b)
      zovik::encode_block(writer, blocks.data() + b * n, static_cast<std::uint16_t>(n));
  }
  return sink.bytes;
}

void report_blocks(benchmark::State& state, std::size_t coefficients, std::size_t coded_bytes) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * coefficients));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * coded_bytes));
  // Seconds per block, shown with an SI prefix (n for ns).
  state.counters["s/block"] = benchmark::Counter(blocks_per_round, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

void encode_blocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> blocks = typical_blocks(n);
  memory_sink sink;
  std::size_t coded_bytes = 0;
  for (auto _ : state) {
    sink.bytes.clear();
    zovik::bit_writer writer(sink);
    for (int b = 0; b < blocks_per_round; ++b)
      zovik::encode_block(writer, blocks.data() + b * n, static_cast<std::uint16_t>(n));
    writer.flush();
    coded_bytes = sink.bytes.size();
  }
  report_blocks(state, blocks.size(), coded_bytes);
  state.counters["bits/coef"] = 8.0 * static_cast<double>(coded_bytes) / static_cast<double>(blocks.size());
}

void decode_blocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> blocks = typical_blocks(n);
  const std::vector<std::uint8_t> stream = encoded(blocks, n);
  std::vector<std::int16_t> out(n);
  for (auto _ : state) {
    zovik::memory_source source(stream.data(), stream.size());
    zovik::bit_reader reader(source);
    for (int b = 0; b < blocks_per_round; ++b) zovik::decode_block(reader, out.data(), static_cast<std::uint16_t>(n));
    benchmark::DoNotOptimize(out.data());
  }
  report_blocks(state, blocks.size(), stream.size());
}

// Single-bit reads alone.
void read_single_bits(benchmark::State& state) {
  constexpr int bytes = 1 << 16;
  std::vector<std::uint8_t> stream(bytes);
  for (int k = 0; k < bytes; ++k) stream[k] = static_cast<std::uint8_t>(k * 37);
  for (auto _ : state) {
    zovik::memory_source source(stream.data(), stream.size());
    zovik::bit_reader reader(source);
    unsigned sum = 0;
    for (int k = 0; k < bytes * 8; ++k) sum += reader.read(1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Codeword-sized writes, as put_symbol issues them.
void write_codewords(benchmark::State& state) {
  constexpr int symbols = 1 << 16;
  memory_sink sink;
  std::size_t written = 0;
  for (auto _ : state) {
    sink.bytes.clear();
    zovik::bit_writer writer(sink);
    for (int k = 0; k < symbols; ++k) zovik::put_symbol(writer, k % 257, zovik::low_codes);
    writer.flush();
    written = sink.bytes.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * symbols));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}

BENCHMARK(encode_blocks)->Arg(256)->Arg(32);
BENCHMARK(decode_blocks)->Arg(256)->Arg(32);
BENCHMARK(read_single_bits);
BENCHMARK(write_codewords);

}  // namespace
