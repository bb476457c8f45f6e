// Coding of one block of quantised coefficients.
//
// A block is zovik::window_size signed 16-bit values (1..256) in which 128
// means zero. It is sent as self-delimiting tokens, each starting with a
// codeword from the codebook of the band of the coefficient it starts at:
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

#include "coding/bity.h"

namespace zovik {

// The most coefficients a block can have. Outside 1..max_block_size both
// operations do nothing; their callers never pass such a size.
inline constexpr std::uint16_t max_block_size = 256;

// Writes the tokens of `block`. For every stretch of zeros the encoder picks
// the cheapest of single zeros, run tokens and the end token by the code
// lengths alone; ties go to the single zeros.
void code_block(bity& writer, const std::int16_t* block);

// Reads one block's tokens and fills all of `block`. Never fails: every bit
// sequence decodes, and past the end of the input the bit file keeps
// supplying bits, so the call always returns with every value set.
void decode_block(bity& reader, std::int16_t* block);

}  // namespace zovik
