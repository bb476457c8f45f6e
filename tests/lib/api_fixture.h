// The C interface driven from C++: small wrappers that turn its buffers,
// callbacks and statuses into vectors, and the programs' own results to
// compare them with.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "support/test_support.h"
#include "zovik.h"

namespace zovik::testing {

// Appends what a write callback receives to a byte vector.
int append_to(void* user, const unsigned char* data, size_t count);

// The one-call forms; they fail the current test on any status but ZOVIK_OK.
bytes api_encode(const bytes& samples, unsigned rate, unsigned window);
bytes api_decode(const bytes& zk7);
bytes api_wave_samples(const bytes& wave, zovik_wave_info* info = nullptr);

// A stream handed to a decoder handle in pieces whose sizes come from
// `sizes` in turn (repeated); the status of the last call is in *status.
// The handle runs on `threads` threads.
bytes decode_in_pieces(const bytes& zk7, const std::vector<std::size_t>& sizes, int* status = nullptr,
                       unsigned threads = 1);
// Samples handed to an encoder handle in such pieces, declaring `count`.
bytes encode_in_pieces(const bytes& samples, unsigned rate, unsigned window, const std::vector<std::size_t>& sizes,
                       unsigned threads = 1);

// Random piece sizes from 1 to `largest`.
std::vector<std::size_t> random_pieces(std::uint32_t seed, std::size_t largest, std::size_t how_many = 64);

// What zovik402 writes: the .zk7 file for a WAVE file, and the samples of
// the WAVE file it decodes a .zk7 file to.
bytes program_encode(const bytes& wave, unsigned window);
bytes program_decode(const bytes& zk7);

}  // namespace zovik::testing
