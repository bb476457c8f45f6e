// The programs' banner and usage text as the tests expect them, written out
// once from the system's own texts.
#pragma once

#include <string>

namespace zovik::testing {

inline const std::string expected_usage =
    "ZOVIK is a lossy audio compressor/decompressor.\n"
    "Usage:\n"
    "  zovik [e|d] {options} <in_file> <out_file>\n"
    "     e - encode, compress .wav -> .zk3\n"
    "     d - decode, decompress .zk3 -> .wav\n"
    "     h - this text\n"
    "  options for encoding:\n"
    "    -ws<N>  DCT window size (1..256, fast DCT & ICDT only for 256)\n";

// The banner of "zovik401" or "zovik402".
inline std::string expected_banner(const std::string& program) {
  const bool xt = program == "zovik401";
  return std::string("ZOVIK - 8-bit mono WAVE files compressor/decompressor for ") + (xt ? ">=XT" : ">=386") +
         " PCs\nWritten by the ZOVIK developers.\nType " + (xt ? "ZOVIK401" : "ZOVIK402") +
         " h for a short help.\n";
}

}  // namespace zovik::testing
