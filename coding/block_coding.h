// Coding of one block of quantised coefficients.
//
// A block is n signed 16-bit values (1..256) in which 128 means zero. It is
// sent as self-delimiting tokens, each starting with a codeword from the
// codebook of the band of the coefficient it starts at:
//
//   literal   codeword of v                        one value 0..255
//   end       escape, 0                            zeros up to the block's end
//   run       escape, 1, 0, run codeword of r      r + 1 zeros (1..26)
//   large     escape, 1, 1, class (2 bits), field  one value outside 0..255
//
// A block has no length or terminator: it ends when all coefficients are
// accounted for, and the next block starts at the next bit.
#pragma once

#include <cstdint>

#include "coding/bit_reader.h"
#include "coding/bit_writer.h"
#include "common/window.h"

namespace zovik {

// Outside 1..max_window_size both operations do nothing; their callers never
// pass such a size.

// Writes the tokens of the n values of `block`. For every stretch of zeros
// the encoder picks the cheapest of single zeros, run tokens and the end
// token by the code lengths alone; ties go to the single zeros.
void encode_block(bit_writer& writer, const std::int16_t* block, std::uint16_t n);

// Reads one block's tokens and fills all n values of `block`. Never fails:
// every bit sequence decodes, and past the end of the input the reader keeps
// supplying bits, so the call always returns with every value set; the
// caller asks the reader's past_end whether the block is real.
void decode_block(bit_reader& reader, std::int16_t* block, std::uint16_t n);

// The most bits one block of n values can take: every token takes at most
// the bits of a large value and accounts for at least one value. A reader
// that holds this many bits beyond its position decodes the next block
// without reaching the end of what it holds.
std::uint32_t max_block_bits(std::uint16_t n);

}  // namespace zovik
