// The zovik command's input path on arbitrary files: the reader the
// command opens its inputs with (its own WAVE reading, libsndfile for the
// rest), the conversion of every frame it gives to codec samples and to
// mono levels through the library, and, when the first byte asks
// for it, resampling as --rate does. The rest of the input is the file.
// Whatever the file declares, the run must end in a conversion_error or a
// sound, within the memory limit the fuzz check sets.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cmd/audio_input.h"
#include "cmd/conversion_error.h"
#include "cmd/resampler.h"
#include "fuzz_support.h"
#include "lib/zovik.h"

namespace {

std::string input_path;

// 0 for no resampling, as most runs of the command.
constexpr std::uint32_t chosen_rates[] = {0, 0, 0, 8000, 16000, 1000, 65535, 44100};

void read_through(zovik::command::audio_input& input, std::uint32_t rate) {
  using namespace zovik::command;
  const audio_format& format = input.format();
  std::unique_ptr<resampler> converter;
  if (rate != 0 && rate != format.sample_rate) {
    check_resampling_source(format.sample_rate);
    converter = std::make_unique<resampler>(format.sample_rate, rate);
  }
  constexpr std::size_t levels_per_piece = 16384;
  const std::size_t frames = std::max<std::size_t>(1, levels_per_piece / format.channels);
  std::vector<unsigned char> piece(frames * format.channels * sample_bytes(format.sample_format));
  std::vector<float> mono(frames);
  std::vector<std::uint8_t> bytes(frames);
  std::size_t made = 0;
  const auto take = [&made](const float*, std::size_t count) { made += count; };
  for (std::size_t got; (got = input.read(piece.data(), frames)) > 0;) {
    zovik::fuzz::expect(got <= frames, "more frames than asked for");
    zovik::fuzz::expect(zovik_convert(piece.data(), got, format.channels, format.sample_format, bytes.data()) ==
                            ZOVIK_OK,
                        "the frames convert");
    zovik::fuzz::expect(zovik_convert_levels(piece.data(), got, format.channels, format.sample_format,
                                             mono.data()) == ZOVIK_OK,
                        "the frames give levels");
    if (converter) converter->process(mono.data(), got, take);
  }
  if (converter) converter->drain(take);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input_path = (std::filesystem::temp_directory_path() / ("zovik-input-fuzz-" + std::to_string(getpid()))).string();
  zovik::fuzz::quiet_standard_streams();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t rate = chosen_rates[data[0] % (sizeof chosen_rates / sizeof chosen_rates[0])];
  {
    std::ofstream file(input_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  try {
    const std::unique_ptr<zovik::command::audio_input> input = zovik::command::open_audio_input(input_path);
    read_through(*input, rate);
  } catch (const zovik::command::conversion_error&) {
    // A refused file is a result.
  }
  std::filesystem::remove(input_path);
  return 0;
}
