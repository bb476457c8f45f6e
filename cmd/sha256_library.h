// nettle's SHA-256 functions, from the library loaded when a run first
// makes or checks a checksum.
#pragma once

#include <nettle/sha2.h>

namespace zovik::command {

struct sha256_functions {
  decltype(&nettle_sha256_init) init;
  decltype(&nettle_sha256_update) update;
  decltype(&nettle_sha256_digest) digest;
};

// The functions, loaded on the first call (from any thread); throws a
// conversion_error when the library cannot be loaded, and tries again on
// the next call.
const sha256_functions& sha256();

}  // namespace zovik::command
