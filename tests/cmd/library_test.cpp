// libzovik gives the zovik command's bytes: for every layout the command
// reads, the library's WAVE reader (over memory, and over a callback that
// hands the file over in small pieces, as a pipe does) and its conversion of
// the same samples held in a buffer are encoded to the stream `zovik encode`
// writes for that WAVE file.
#include <cstring>

#include "command_fixture.h"
#include "lib/api_fixture.h"
#include "lib/zovik.h"

namespace zovik::testing {
namespace {

constexpr unsigned window = 100;

// The samples of a case as a program would hold them: an array of the
// form's C type, kept as its bytes.
struct buffer {
  int format;
  bytes memory;
};

template <typename T>
buffer held(int format, const std::vector<T>& samples) {
  bytes memory(samples.size() * sizeof(T));
  if (!samples.empty()) std::memcpy(memory.data(), samples.data(), memory.size());
  return {format, memory};
}

struct layout_case {
  std::string name;
  wave_layout layout;
  buffer samples;
};

template <typename T>
bytes stored(const std::vector<T>& values) {
  bytes out(values.size() * sizeof(T));
  // Little-endian hosts store floats as WAVE does; the tests run on them.
  if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
  return out;
}

layout_case pcm16(const std::string& name, const std::vector<int>& signal, unsigned channels) {
  layout_case c{name, {}, {}};
  c.layout.channels = channels;
  c.layout.data = little_endian(std::vector<std::int64_t>(signal.begin(), signal.end()), 2);
  c.samples = held(ZOVIK_SAMPLE_S16, std::vector<std::int16_t>(signal.begin(), signal.end()));
  return c;
}

std::vector<layout_case> cases() {
  const std::vector<int> signal = test_signal(2400);
  std::vector<std::uint8_t> bytes8;
  for (int s : signal) bytes8.push_back(static_cast<std::uint8_t>(s / 256 + 128));
  std::vector<layout_case> all;
  for (unsigned channels : {1u, 2u, 6u}) all.push_back(pcm16("16-bit, channels " + std::to_string(channels), signal, channels));
  all.push_back(pcm16("16-bit, 3 channels", signal, 3));
  for (unsigned channels : {1u, 2u, 4u}) {
    layout_case c{"8-bit, channels " + std::to_string(channels), {}, held(ZOVIK_SAMPLE_U8, bytes8)};
    c.layout.bits = 8;
    c.layout.channels = channels;
    c.layout.data = stored(bytes8);
    all.push_back(c);
  }
  // Narrower samples are taken as the whole byte or word they fill.
  layout_case nibbles = all[4];
  nibbles.name = "4-bit";
  nibbles.layout.bits = 4;
  all.push_back(nibbles);
  layout_case words12 = all[0];
  words12.name = "12-bit";
  words12.layout.bits = 12;
  all.push_back(words12);
  for (unsigned bits : {24u, 32u}) {
    const std::vector<std::int64_t> wide = with_low_bits(signal, bits - 16);
    std::vector<std::int32_t> top;
    for (std::int64_t v : wide) top.push_back(static_cast<std::int32_t>(v * (std::int64_t{1} << (32 - bits))));
    for (bool extensible : {false, true}) {
      layout_case c{std::to_string(bits) + "-bit" + (extensible ? " extensible, 6 channels" : ", stereo"), {},
                    held(ZOVIK_SAMPLE_S32, top)};
      c.layout.bits = bits;
      c.layout.channels = extensible ? 6 : 2;
      c.layout.extensible = extensible;
      c.layout.data = little_endian(wide, bits / 8);
      all.push_back(c);
    }
  }
  std::vector<float> floats;
  std::vector<double> doubles;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    // Some beyond full scale, clipped; some between two 16-bit steps.
    floats.push_back(i % 97 == 0 ? (i % 2 ? 1.5f : -2.0f) : static_cast<float>(signal[i] / 32768.0 + 1e-6));
    doubles.push_back(signal[i] / 32768.0 - 1e-7);
  }
  for (bool extensible : {false, true}) {
    layout_case c{std::string("float32") + (extensible ? " extensible" : ""), {}, held(ZOVIK_SAMPLE_FLOAT, floats)};
    c.layout.format_tag = 3;
    c.layout.bits = 32;
    c.layout.channels = extensible ? 2 : 1;
    c.layout.extensible = extensible;
    c.layout.data = stored(floats);
    all.push_back(c);
  }
  layout_case f64{"float64, stereo", {}, held(ZOVIK_SAMPLE_DOUBLE, doubles)};
  f64.layout.format_tag = 3;
  f64.layout.bits = 64;
  f64.layout.channels = 2;
  f64.layout.data = stored(doubles);
  all.push_back(f64);

  const bytes list = chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 'z', 'o', 'v', '!', 0, 0});
  layout_case before = pcm16("LIST and fact chunks before the data", signal, 2);
  before.layout.before = {list, chunk("fact", {0x60, 0x04, 0, 0})};
  all.push_back(before);
  layout_case after = pcm16("LIST and id3 chunks after the data", signal, 1);
  after.layout.after = {list, chunk("id3 ", bytes(33, 0xEE))};
  all.push_back(after);
  for (std::uint32_t unknown : {0u, 0xFFFFFFFFu}) {
    layout_case streamed = pcm16("data length " + std::to_string(unknown), signal, 2);
    streamed.layout.data_length = unknown;
    all.push_back(streamed);
  }
  return all;
}

// A WAVE file handed over at most 1 to 13 bytes a read, as a pipe may.
struct trickle {
  const bytes& content;
  std::size_t at = 0;
  std::size_t reads = 0;
};

long read_trickle(void* user, unsigned char* into, size_t capacity) {
  auto& source = *static_cast<trickle*>(user);
  const std::size_t n = std::min({capacity, 1 + source.reads++ % 13, source.content.size() - source.at});
  if (n > 0) std::memcpy(into, source.content.data() + source.at, n);
  source.at += n;
  return static_cast<long>(n);
}

// The whole path of a program on a pipe: the reader over the callback, an
// encoder that declares what the file declares, the final header put over
// the first one at the end, as the command does for a pipe.
bytes encode_streamed(const bytes& wave) {
  trickle source{wave};
  zovik_wave_info info{};
  int status = ZOVIK_OK;
  zovik_wave_reader* reader = zovik_wave_open(read_trickle, nullptr, &source, &info, &status);
  EXPECT_EQ(status, ZOVIK_OK);
  if (!reader) return {};
  bytes out;
  zovik_encoder* encoder = zovik_encoder_create(info.sample_rate, window, info.samples, append_to, &out, &status);
  unsigned char piece[77];
  size_t got = 0;
  while ((status = zovik_wave_read(reader, piece, sizeof piece, &got)) == ZOVIK_OK && got > 0)
    EXPECT_EQ(zovik_encoder_feed(encoder, piece, got), ZOVIK_OK);
  EXPECT_EQ(status, ZOVIK_OK);
  unsigned char header[ZOVIK_HEADER_SIZE];
  EXPECT_EQ(zovik_encoder_finish(encoder, header), ZOVIK_OK);
  std::copy(header, header + ZOVIK_HEADER_SIZE, out.begin());
  zovik_encoder_destroy(encoder);
  zovik_wave_close(reader);
  return out;
}

bytes convert_held(const layout_case& c) {
  const unsigned channels = c.layout.channels;
  const std::size_t sample_size = c.samples.format == ZOVIK_SAMPLE_U8     ? 1
                                  : c.samples.format == ZOVIK_SAMPLE_S16  ? 2
                                  : c.samples.format == ZOVIK_SAMPLE_DOUBLE ? 8
                                                                           : 4;
  const std::size_t frames = c.samples.memory.size() / sample_size / channels;
  bytes samples(frames);
  EXPECT_EQ(zovik_convert(c.samples.memory.data(), frames, channels, c.samples.format, samples.data()), ZOVIK_OK);
  return samples;
}

TEST_F(command_test, TheLibraryGivesTheCommandsBytesForEveryLayout) {
  for (const layout_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const bytes wave = wave_file(c.layout);
    put("in.wav", wave);
    const run_result run = zovik({"encode", "-q", "-f", "-w", std::to_string(window), "in.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const bytes command = get("in.zk7");

    unsigned char* samples = nullptr;
    size_t count = 0;
    zovik_wave_info info{};
    ASSERT_EQ(zovik_wave_read_all(wave.data(), wave.size(), &samples, &count, &info), ZOVIK_OK);
    const bytes read(samples, samples + count);
    zovik_free(samples);
    EXPECT_EQ(info.channels, c.layout.channels);
    EXPECT_EQ(info.bits_per_sample, c.layout.bits);
    EXPECT_EQ(api_encode(read, info.sample_rate, window), command) << "read from memory";
    EXPECT_EQ(api_encode(convert_held(c), info.sample_rate, window), command) << "converted from a buffer";
    EXPECT_EQ(encode_streamed(wave), command) << "read in pieces";
  }
}

// On standard input the command cannot know a streamed file's length in
// advance either; both end with the header of what was read.
TEST_F(command_test, APipedStreamedFileGivesTheLibrarysStream) {
  layout_case streamed = cases().back();
  ASSERT_EQ(streamed.layout.data_length, 0xFFFFFFFFu);
  const bytes wave = wave_file(streamed.layout);
  put("in.wav", wave);
  const run_result run = shell("cat in.wav | $ZOVIK encode -q -w " + std::to_string(window) + " - >piped.zk7");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(get("piped.zk7"), encode_streamed(wave));
}

}  // namespace
}  // namespace zovik::testing
