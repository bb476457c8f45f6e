// The reader and writer against independent tools: python3's wave module
// and sox read what the writer writes, and the reader reads what sox writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wave/wave_bytes.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace zovik {
namespace {

using testing::bytes;
using testing::get_le;

// The absolute path of `name` on PATH, or "" when it is not installed.
std::string find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    std::error_code ignored;
    if (!dir.empty() && std::filesystem::is_regular_file(candidate, ignored)) return candidate.string();
  }
  return "";
}

#define REQUIRE_TOOL(variable, name)                                             \
  const std::string variable = find_tool(name);                                  \
  if (variable.empty()) GTEST_SKIP() << name " is not installed; CI installs it"

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The values written by the tests: a ramp over the whole byte range.
std::vector<std::int16_t> ramp(int count) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(static_cast<std::int16_t>((i * 7) % 256));
  return values;
}

// The header by writewavh; the samples behind it put in by hand, each value
// in every channel: the byte itself, or (v - 128) x 256 as a little-endian
// word for 16 bits (the only widths the cases use).
void write_wave(const std::filesystem::path& path, const wavh& header,
                const std::vector<std::int16_t>& values) {
  memory_sink sink;
  ASSERT_EQ(writewavh(sink, header), 1);
  bytes file = sink.bytes();
  for (std::int16_t v : values)
    for (int c = 0; c < header.channels; ++c) {
      if (header.bits_per_sample == 8) {
        file.push_back(static_cast<std::uint8_t>(v));
      } else {
        const auto word = static_cast<std::uint16_t>((v - 128) * 256);
        file.push_back(static_cast<std::uint8_t>(word & 0xFF));
        file.push_back(static_cast<std::uint8_t>(word >> 8));
      }
    }
  testing::write_file(path, file);
}

// The samples a 16-bit file of these values must hold: v - 128 placed in
// the top byte, that is (v - 128) x 256.
std::string expected_words(const std::vector<std::int16_t>& values, int channels) {
  std::string text;
  for (std::int16_t v : values)
    for (int c = 0; c < channels; ++c) text += std::to_string((v - 128) * 256) + " ";
  return trimmed(text);
}

std::string expected_bytes(const std::vector<std::int16_t>& values) {
  std::string text;
  for (std::int16_t v : values) text += std::to_string(v) + " ";
  return trimmed(text);
}

// python3's wave module prints the parameters and every sample as a number.
const char* python_reader =
    "import sys, wave, struct\n"
    "w = wave.open(sys.argv[1], 'rb')\n"
    "n, width = w.getnframes(), w.getsampwidth()\n"
    "raw = w.readframes(n)\n"
    "fmt = '<%d%s' % (len(raw) // width, 'B' if width == 1 else 'h')\n"
    "print(w.getnchannels(), width, w.getframerate(), n)\n"
    "print(' '.join(str(s) for s in struct.unpack(fmt, raw)))\n";

struct written_case {
  const char* name;
  wavh header;
  int count;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const written_case& c, std::ostream* os) { *os << c.name; }

const written_case written_cases[] = {
    {"byte_mono", {1, 8, 300, 0, 8000}, 300},
    {"word_mono", {1, 16, 257, 0, 22050}, 257},
    {"word_stereo", {2, 16, 130, 0, 44100}, 130},
    {"byte_stereo", {2, 8, 99, 0, 11025}, 99},
};

class written_file : public ::testing::TestWithParam<written_case> {};

TEST_P(written_file, IsReadBackByPythonsWaveModule) {
  REQUIRE_TOOL(python, "python3");
  const written_case& c = GetParam();
  testing::temp_dir dir;
  const std::vector<std::int16_t> values = ramp(c.count);
  write_wave(dir / "out.wav", c.header, values);
  testing::write_file(dir / "read.py", bytes(python_reader, python_reader + std::strlen(python_reader)));

  const testing::run_result run = testing::run_program(python, {"read.py", "out.wav"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const int width = c.header.bits_per_sample <= 8 ? 1 : 2;
  const std::string samples =
      width == 1 ? expected_bytes(values) : expected_words(values, c.header.channels);
  std::string stereo_bytes;
  if (width == 1 && c.header.channels == 2)
    for (std::int16_t v : values) stereo_bytes += std::to_string(v) + " " + std::to_string(v) + " ";
  const std::string expected_samples = stereo_bytes.empty() ? samples : trimmed(stereo_bytes);
  EXPECT_EQ(run.out, std::to_string(c.header.channels) + " " + std::to_string(width) + " " +
                         std::to_string(c.header.sample_rate) + " " + std::to_string(c.count) + "\n" +
                         expected_samples + "\n");
}

TEST_P(written_file, IsDescribedAndDecodedBySox) {
  REQUIRE_TOOL(sox, "sox");
  const written_case& c = GetParam();
  testing::temp_dir dir;
  const std::vector<std::int16_t> values = ramp(c.count);
  write_wave(dir / "out.wav", c.header, values);

  const struct {
    const char* option;
    std::string expected;
  } queries[] = {
      {"-c", std::to_string(c.header.channels)},
      {"-r", std::to_string(c.header.sample_rate)},
      {"-s", std::to_string(c.count)},
      {"-b", std::to_string(c.header.bits_per_sample)},
      {"-e", c.header.bits_per_sample == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM"},
  };
  for (const auto& query : queries) {
    const testing::run_result run = testing::run_program(sox, {"--i", query.option, "out.wav"}, dir.path());
    EXPECT_EQ(run.status, 0) << query.option;
    EXPECT_EQ(run.err, "") << query.option;  // sox warns about a header that disagrees with the data
    EXPECT_EQ(trimmed(run.out), query.expected) << query.option;
  }

  // sox's own decoding, to raw samples in the file's encoding, must give
  // back exactly the bytes behind the header.
  const testing::run_result run = testing::run_program(sox, {"out.wav", "-t", "raw", "out.raw"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const bytes file = testing::read_file(dir / "out.wav");
  EXPECT_EQ(testing::read_file(dir / "out.raw"), bytes(file.begin() + 44, file.end()));
}

INSTANTIATE_TEST_SUITE_P(wave_interop, written_file, ::testing::ValuesIn(written_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the sample reader must give for a frame of the raw data, worked out in
// floating point rather than the reader's integer divisions: truncation
// toward zero is std::trunc.
int expected_frame_value(const bytes& data, std::size_t frame, int channels, int bits) {
  if (bits <= 8) {
    const std::size_t at = frame * channels;
    return channels == 1 ? data[at] : static_cast<int>(std::floor((data[at] + data[at + 1]) / 2.0));
  }
  auto word = [&](std::size_t at) {
    const double unsigned_value = get_le(data, at, 2);
    return unsigned_value >= 32768 ? unsigned_value - 65536 : unsigned_value;
  };
  const std::size_t at = frame * channels * 2;
  const double m = channels == 1 ? word(at) : std::trunc((word(at) + word(at + 2)) / 2.0);
  return static_cast<int>(std::trunc(m / 256) + 128);
}

struct sox_case {
  const char* name;
  std::vector<std::string> options;  // format options of sox's output file
  int channels;
  int bits;
  int rate;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const sox_case& c, std::ostream* os) { *os << c.name; }

const sox_case sox_cases[] = {
    {"byte_mono", {"-r", "8000", "-e", "unsigned-integer", "-b", "8", "-c", "1"}, 1, 8, 8000},
    {"word_mono", {"-r", "11025", "-e", "signed-integer", "-b", "16", "-c", "1"}, 1, 16, 11025},
    {"word_stereo", {"-r", "8000", "-e", "signed-integer", "-b", "16", "-c", "2"}, 2, 16, 8000},
    {"byte_stereo", {"-r", "16000", "-e", "unsigned-integer", "-b", "8", "-c", "2"}, 2, 8, 16000},
};

class sox_file : public ::testing::TestWithParam<sox_case> {};

// A file sox synthesises: two tones, so stereo channels differ.
testing::run_result run_sox_synth(const std::string& sox, const std::vector<std::string>& options,
                                  const std::filesystem::path& dir) {
  std::vector<std::string> args = {"-n"};
  args.insert(args.end(), options.begin(), options.end());
  for (const char* arg : {"in.wav", "synth", "0.05", "sine", "440", "sine", "1234", "gain", "-1"})
    args.push_back(arg);
  return testing::run_program(sox, args, dir);
}

TEST_P(sox_file, IsAcceptedAndReadValueByValue) {
  REQUIRE_TOOL(sox, "sox");
  const sox_case& c = GetParam();
  testing::temp_dir dir;
  const testing::run_result made = run_sox_synth(sox, c.options, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const bytes file = testing::read_file(dir / "in.wav");
  ASSERT_GE(file.size(), 44u);
  ASSERT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data") << "sox wrote another layout";
  const bytes data(file.begin() + 44, file.end());
  const std::size_t frame_size = c.channels * (c.bits <= 8 ? 1 : 2);
  const std::size_t frames = data.size() / frame_size;
  ASSERT_GT(frames, 100u);

  memory_source source(file.data(), file.size());
  wavh header{};
  ASSERT_EQ(readwavh(source, header), 0);
  EXPECT_EQ(header.channels, c.channels);
  EXPECT_EQ(header.bits_per_sample, c.bits);
  EXPECT_EQ(header.sample_rate, static_cast<std::uint32_t>(c.rate));
  EXPECT_EQ(header.data_length, data.size());
  EXPECT_EQ(header.sample_count, frames);
  wave_sample_reader reader(source, header);
  int distinct_channels = 0;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    std::uint8_t value = 0;
    ASSERT_EQ(reader.read(&value, 1), 1u) << "frame " << frame;
    ASSERT_EQ(value, expected_frame_value(data, frame, c.channels, c.bits)) << "frame " << frame;
    if (c.channels == 2) {
      const std::size_t half = frame_size / 2;
      const std::size_t at = frame * frame_size;
      distinct_channels += !std::equal(data.begin() + at, data.begin() + at + half, data.begin() + at + half);
    }
  }
  std::uint8_t beyond = 0;
  EXPECT_EQ(reader.read(&beyond, 1), 0u);
  if (c.channels == 2) {
    EXPECT_GT(distinct_channels, 0) << "the stereo folding was not exercised";
  }
}

INSTANTIATE_TEST_SUITE_P(wave_interop, sox_file, ::testing::ValuesIn(sox_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// sox writes a fact chunk between fmt and data for formats other than
// integer PCM, and the extensible fmt chunk for more than 16 bits.
TEST(wave_interop, SoxFilesOutsideTheLayoutAreRefused) {
  REQUIRE_TOOL(sox, "sox");
  testing::temp_dir dir;
  auto code_of = [&](const bytes& file) {
    memory_source source(file.data(), file.size());
    wavh header{};
    return readwavh(source, header);
  };

  ASSERT_EQ(run_sox_synth(sox, {"-r", "8000", "-e", "floating-point", "-b", "32"}, dir.path()).status, 0);
  bytes float_file = testing::read_file(dir / "in.wav");
  ASSERT_GE(float_file.size(), 44u);
  const std::uint32_t fmt_length = get_le(float_file, 16, 4);
  ASSERT_EQ(std::string(float_file.begin() + 20 + fmt_length, float_file.begin() + 24 + fmt_length), "fact")
      << "sox no longer adds a fact chunk";
  EXPECT_EQ(code_of(float_file), 5);
  // Marked as PCM, the same file stops at the fact chunk.
  testing::put_le(float_file, 20, 1, 2);
  EXPECT_EQ(code_of(float_file), 6);

  ASSERT_EQ(run_sox_synth(sox, {"-r", "8000", "-e", "signed-integer", "-b", "24"}, dir.path()).status, 0);
  const bytes extensible = testing::read_file(dir / "in.wav");
  ASSERT_GE(extensible.size(), 44u);
  ASSERT_EQ(get_le(extensible, 20, 2), 0xFFFEu) << "sox no longer writes the extensible format";
  EXPECT_EQ(code_of(extensible), 5);
}

}  // namespace
}  // namespace zovik
