// The word-by-word interpreter of the fast-transform programs, on one block.
//
// It reads each operation code and its operands from the words as they
// stand, the way the programs are defined, and is the reference that the
// batched interpreters of the fast transforms are tested against.
#pragma once

#include <cstdint>
#include <vector>

#include "transform/fixed.h"

namespace zovik {

// Runs `program` up to its end word (a code of 0 or below) on two distinct
// arrays of 256 entries: operations read S and write D, synchronising
// operations copy D back into S (op_sync_all all 256 entries). Operands are
// not checked. An invalid code is skipped on its own and the word after it
// taken as the next code; the invalid codes met are returned in order (the
// stored programs have none).
std::vector<std::int16_t> interpret_program(const std::int16_t* program, fixed* S, fixed* D);

}  // namespace zovik
