// How the command tells what a .zk7 stream that ends early is missing:
// "691 of 692 blocks", "0.5 s of silence added".
#pragma once

#include <cstdint>
#include <string>

#include "lib/zovik.h"

namespace zovik::command {

// The blocks the header's sample count needs.
std::uint64_t declared_blocks(const zovik_info& info);

// "691 of 692 blocks": the whole blocks the stream held of those declared.
std::string blocks_held_text(std::uint64_t held, const zovik_info& info);

// "0.5 s of silence added" for the samples a decoder added after the
// `decoded` ones the stream gave; in samples when the rate is 0.
std::string silence_added_text(std::uint64_t decoded, const zovik_info& info);

}  // namespace zovik::command
