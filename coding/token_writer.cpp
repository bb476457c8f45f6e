#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/block_coding.h"
#include "coding/code_tables.h"
#include "coding/token_costs.h"
#include "coding/tokens.h"

namespace zovik {

namespace {

constexpr int longest_run = run_values;  // zeros one run token can cover
constexpr std::int16_t largest_literal = 255;  // values 0..255 have codewords

// The bands of one block and the code lengths the encoder's choices weigh.
struct block_costs {
  std::uint16_t n;
  band_bounds bounds;

  const code_entry* codebook_at(int c) const { return codebook_of(band_at(bounds, c)); }

  // The cost of sending the zeros of coefficients from..to-1 one by one,
  // each in its own coefficient's codebook: per band, its zeros in that
  // stretch times the length of its zero codeword.
  std::int32_t zeros_cost(int from, int to) const {
    return zeros_in(from, to, 0, bounds.low_end) * token_bits::literal(low_codes, zero_symbol) +
           zeros_in(from, to, bounds.low_end, bounds.middle_end) * token_bits::literal(middle_codes, zero_symbol) +
           zeros_in(from, to, bounds.middle_end, n) * token_bits::literal(high_codes, zero_symbol);
  }
  static std::int32_t zeros_in(int from, int to, int band_start, int band_end) {
    return std::max(0, std::min(to, band_end) - std::max(from, band_start));
  }
};

// The zero codeword of a codebook repeated as often as it fits in 32 bits:
// any k of those copies are its low k * length bits.
struct zero_run {
  std::uint32_t pattern;
  int length;      // bits of one zero
  int per_write;   // copies in the pattern
};

constexpr zero_run zero_run_of(const code_entry* codebook) {
  const code_entry& zero = codebook[zero_symbol];
  zero_run run{0, zero.length, 32 / zero.length};
  for (int k = 0; k < run.per_write; ++k) run.pattern = run.pattern << zero.length | zero.code;
  return run;
}

constexpr zero_run low_zeros = zero_run_of(low_codes);
constexpr zero_run middle_zeros = zero_run_of(middle_codes);
constexpr zero_run high_zeros = zero_run_of(high_codes);

// What the common case of a band needs: a short stretch of zeros inside the
// band followed by a literal. A stretch of k zeros in one band costs k times
// the zero's length one by one, and a run token at least the escape, 2 bits
// and the shortest run codeword; while the first is not more, the zeros go
// one by one (a run is taken only when strictly cheaper), so such a stretch
// and the literal after it are one field: k zero codewords, then the
// literal's codeword.
struct band_coder {
  int start;  // first coefficient of the band
  const code_entry* codebook;
  zero_run zeros;
  int longest_single_zeros;  // the largest k of such a stretch
};

constexpr band_coder band_coder_of(const code_entry* codebook, const zero_run& zeros, int start) {
  const int run_cost = token_bits::shortest_run(codebook);
  // At most 16 bits of zeros, so that zeros and a codeword of up to 16 bits
  // fit in one 32-bit field.
  return {start, codebook, zeros, std::min(run_cost, 16) / zeros.length};
}

// `count` zeros of one band, as many per write as fit.
void put_zeros_of(bit_writer::cursor& writer, const zero_run& zeros, int count) {
  for (; count > zeros.per_write; count -= zeros.per_write) writer.write(zeros.pattern, zeros.per_write * zeros.length);
  if (count > 0) writer.write(zeros.pattern, count * zeros.length);
}

// The zeros of coefficients from..to-1 one by one, each in its own
// coefficient's codebook.
void put_zeros(bit_writer::cursor& writer, const block_costs& costs, int from, int to) {
  put_zeros_of(writer, low_zeros, block_costs::zeros_in(from, to, 0, costs.bounds.low_end));
  put_zeros_of(writer, middle_zeros, block_costs::zeros_in(from, to, costs.bounds.low_end, costs.bounds.middle_end));
  put_zeros_of(writer, high_zeros, block_costs::zeros_in(from, to, costs.bounds.middle_end, costs.n));
}

// Where the values that are not zero stand, one bit per coefficient, so
// that a stretch of zeros is found by a bit scan rather than value by value.
class nonzero_map {
 public:
  nonzero_map(const std::int16_t* block, int n) {
    for (int first = 0; first < n; first += 64) {
      const int count = n - first < 64 ? n - first : 64;
      words_[first / 64] = bits_of(block + first, count);
    }
  }

  // Bit i set when coefficient first + i is not zero; `first` a multiple
  // of 64 below n.
  std::uint64_t word_at(int first) const { return words_[first / 64]; }

 private:
  // Bit i set when value i of the `count` (1..64) values is not zero.
  static std::uint64_t bits_of(const std::int16_t* values, int count) {
    std::uint64_t bits = 0;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen values per step: compared with zero, packed to bytes, one bit each.
    const __m128i zero = _mm_set1_epi16(zero_symbol);
    for (; i + 16 <= count; i += 16) {
      const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)), zero);
      const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i + 8)), zero);
      const auto zeros = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
      bits |= std::uint64_t{~zeros & 0xffffu} << i;
    }
#endif
    for (; i < count; ++i) bits |= std::uint64_t{values[i] != zero_symbol} << i;
    return bits;
  }

  std::uint64_t words_[max_window_size / 64] = {};
};

// Codes the stretch of zeros c..j-1 (j is the first nonzero, or n) and
// returns the index after it. Each step compares strictly, so ties go to the
// single zeros. The escape is priced from the codebook of the stretch's first
// zero, each single zero from its own coefficient's codebook.
int code_zeros(bit_writer::cursor& writer, const block_costs& costs, int c, int j) {
  const int n = costs.n;
  while (c < j) {
    const std::int32_t one_by_one = costs.zeros_cost(c, j);
    const code_entry* codebook = costs.codebook_at(c);
    if (j == n) {
      // Only a stretch that reaches the block's end may close it.
      if (token_bits::end(codebook) < one_by_one) {
        put_end_token(writer, codebook);
      } else {
        put_zeros(writer, costs, c, n);
      }
      return n;
    }
    const int run_value = std::min(j - c, longest_run) - 1;
    if (token_bits::run(codebook, run_value + 1) < one_by_one) {
      // A run longer than one token can carry is capped; the rest of the
      // stretch is then weighed again on its own.
      put_run_token(writer, codebook, run_value);
      c += run_value + 1;
    } else {
      put_zeros(writer, costs, c, j);
      c = j;
    }
  }
  return j;
}

// Codes the stretch of zeros c..j-1 (perhaps empty) and the value j after
// it, which is not zero; returns j + 1.
inline int code_value(bit_writer::cursor& writer, const block_costs& costs, const band_coder* bands,
                      std::int16_t value, int c, int j) {
  const band_coder& band = bands[static_cast<int>(band_at(costs.bounds, j))];
  const int zeros = j - c;
  if (value >= 0 && value <= largest_literal && c >= band.start && zeros <= band.longest_single_zeros) {
    const code_entry& literal = band.codebook[value];
    // The writer takes the low bits only: the zeros' pattern needs no cut.
    writer.write(band.zeros.pattern << literal.length | literal.code, zeros * band.zeros.length + literal.length);
  } else {
    if (zeros > 0) code_zeros(writer, costs, c, j);
    put_value(writer, band.codebook, value);
  }
  return j + 1;
}

}  // namespace

void encode_block(bit_writer& sink, const std::int16_t* block, std::uint16_t n) {
  if (n < 1 || n > max_window_size) return;
  bit_writer::cursor writer(sink);
  const block_costs costs{n, bounds_of(n)};
  const nonzero_map nonzero(block, n);
  const band_coder bands[] = {band_coder_of(low_codes, low_zeros, 0),
                              band_coder_of(middle_codes, middle_zeros, costs.bounds.low_end),
                              band_coder_of(high_codes, high_zeros, costs.bounds.middle_end)};
  // The values that are not zero in turn, each with the zeros before it;
  // the next one is found from the map's word, not from the last one found.
  int c = 0;
  for (int first = 0; first < n; first += 64) {
    for (std::uint64_t bits = nonzero.word_at(first); bits != 0; bits &= bits - 1) {
      const int j = first + std::countr_zero(bits);
      c = code_value(writer, costs, bands, block[j], c, j);
    }
  }
  if (c < n) code_zeros(writer, costs, c, n);
}

}  // namespace zovik
