// Decodes arbitrary bytes as a .zk7 file: header check, block decoding,
// inverse transforms and WAVE writing, with the outcome checked against what
// the header bytes alone say it must be.
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/decoder.h"
#include "fuzz_support.h"
#include "wave/wave_reader.h"

namespace {

using namespace zovik;

constexpr std::size_t header_size = 18;

std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> zk7(data, data + size);
  // The decoder writes exactly as many samples as the header asks for, up to
  // 2^32 - 1; all but the low 12 bits of the count are cleared so that one
  // run writes at most 4095 samples and stays fast.
  if (zk7.size() >= 14) {
    zk7[11] &= 0x0f;
    zk7[12] = zk7[13] = 0;
  }

  std::FILE* input = fuzz::input_over(zk7.data(), zk7.size());
  fuzz::memory_output output;
  no_progress progress;
  const bool decoded = decode(input, output.stream(), progress).status == codec_status::ok;
  std::fclose(input);
  const std::vector<std::uint8_t> wave = output.take();

  const bool usable = zk7.size() >= header_size && std::memcmp(zk7.data(), "KVTzk7", 6) == 0 &&
                      le(zk7, 14, 2) >= 1 && le(zk7, 14, 2) <= 256;
  if (!usable) {
    fuzz::expect(!decoded, "a refused stream is reported");
    fuzz::expect(wave.empty(), "a refused stream leaves the output empty");
    return 0;
  }
  const std::uint32_t count = le(zk7, 10, 4);
  fuzz::expect(decoded, "an accepted stream is decoded to its end");
  fuzz::expect(wave.size() == 44 + std::size_t{count}, "exactly sample_count samples behind the header");

  // The output must read back as the 8-bit mono file the header describes.
  memory_source written(wave.data(), wave.size());
  wavh described{};
  fuzz::expect(readwavh(written, described) == wav_ok, "the output is a WAVE file");
  fuzz::expect(described.channels == 1 && described.bits_per_sample == 8, "8-bit mono");
  fuzz::expect(described.sample_count == count, "the header's sample count");
  fuzz::expect(described.sample_rate == le(zk7, 8, 2), "the header's sample rate");
  return 0;
}
