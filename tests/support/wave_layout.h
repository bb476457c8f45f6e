// WAVE files of any layout, written chunk by chunk for the tests,
// independently of every reader and writer under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zovik::testing {

// A RIFF WAVE file, laid out chunk by chunk.
struct wave_layout {
  std::uint16_t format_tag = 1;
  unsigned channels = 1;
  std::uint32_t rate = 8000;
  unsigned bits = 16;
  bool extensible = false;         // fmt chunk of 40 bytes, tag 0xFFFE, the tag in the GUID
  bytes data;                      // the data chunk's bytes
  std::vector<bytes> before;       // whole chunks (id, length, body) between fmt and data
  std::vector<bytes> after;        // whole chunks behind the data
  std::optional<std::uint32_t> data_length;  // written instead of the real length
};
bytes wave_file(const wave_layout& layout);

// A chunk: four-letter id, little-endian length, body, pad byte when odd.
bytes chunk(const std::string& id, const bytes& body);

// Little-endian bytes of each sample in `bytes_each` bytes.
bytes little_endian(const std::vector<std::int64_t>& samples, unsigned bytes_each);

}  // namespace zovik::testing
