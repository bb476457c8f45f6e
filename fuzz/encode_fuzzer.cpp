// Reads arbitrary bytes as a WAVE file and encodes them: header checks,
// sample folding, forward transforms, quantisation and block coding. The
// first byte chooses the window size (1 to 256), the rest is the file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/encoder.h"
#include "codec/stream_header.h"
#include "fuzz_support.h"
#include "wave/wave_reader.h"

using namespace zovik;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quiet_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint16_t window = static_cast<std::uint16_t>(data[0] + 1);
  const std::uint8_t* wave = data + 1;
  const std::size_t wave_size = size - 1;

  // What the header says, read from the bytes on their own.
  memory_source probe(wave, wave_size);
  wavh declared{};
  const bool accepted = readwavh(probe, declared) == wav_ok;

  std::FILE* input = fuzz::input_over(wave, wave_size);
  fuzz::memory_output output;
  no_progress progress;
  const encode_outcome outcome = encode(input, output.stream(), window, progress);
  std::fclose(input);
  const std::vector<std::uint8_t> zk7 = output.take();

  if (!accepted) {
    fuzz::expect(outcome.status != codec_status::ok, "a refused header is reported");
    fuzz::expect(zk7.empty(), "a refused header leaves the output empty");
    return 0;
  }
  fuzz::expect(outcome.status == codec_status::ok, "an accepted file is encoded to its end");
  fuzz::expect(outcome.declared_frames == declared.sample_count, "the declared frames are reported");
  fuzz::expect(zk7.size() >= stream_header_size, "the stream header is written");
  stream_header_bytes bytes;
  std::memcpy(bytes.data(), zk7.data(), bytes.size());
  const stream_header header = unpack(bytes);
  fuzz::expect(has_zk7_magic(header), "the magic");
  fuzz::expect(header.sample_count == declared.sample_count, "the declared sample count");
  fuzz::expect(header.sample_rate == (declared.sample_rate & 0xffff), "the low 16 bits of the rate");
  fuzz::expect(header.window_size == window, "the window size");
  return 0;
}
