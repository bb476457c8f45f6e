// The WAVE reader of the C interface: every refusal with its own status, the
// outputs of a failed call, reading in order from a source that hands over
// small pieces, and the end of the data chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "api_fixture.h"
#include "support/wave_layout.h"

namespace zovik::testing {
namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

bytes joined(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// "RIFF", a length, "WAVE" and the chunks as given.
bytes riff(std::initializer_list<bytes> chunks) {
  const bytes body = joined(chunks);
  bytes out = text("RIFF");
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((body.size() + 4) >> (8 * i)));
  return joined({out, text("WAVE"), body});
}

// A plain fmt body: tag, channels, rate 8000, byte rate, block align, bits.
bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
  return joined({little_endian({tag, channels}, 2), little_endian({8000, 8000}, 4), little_endian({0, bits}, 2)});
}

// A source that gives at most `piece` bytes a read, as a pipe does, and
// fails for good at byte `fail_at`.
struct piped {
  bytes content;
  std::size_t piece = 3;
  std::size_t fail_at = SIZE_MAX;
  std::size_t at = 0;
};

long read_piped(void* user, unsigned char* into, size_t capacity) {
  auto& source = *static_cast<piped*>(user);
  if (source.at >= source.fail_at) return -1;
  std::size_t n = std::min({capacity, source.piece, source.content.size() - source.at});
  n = std::min(n, source.fail_at - source.at);
  if (n > 0) std::memcpy(into, source.content.data() + source.at, n);
  source.at += n;
  return static_cast<long>(n);
}

// Every codec sample `reader` gives, asked for `ask` at a time.
bytes read_through(zovik_wave_reader* reader, std::size_t ask, int* last_status = nullptr) {
  bytes out;
  bytes piece(ask);
  size_t got = 0;
  int status = ZOVIK_OK;
  while ((status = zovik_wave_read(reader, piece.data(), piece.size(), &got)) == ZOVIK_OK && got > 0)
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
  if (last_status) *last_status = status;
  return out;
}

bytes piped_samples(const bytes& wave, std::size_t piece, zovik_wave_info* info = nullptr) {
  piped source{wave, piece};
  int status = ZOVIK_ERR_ARGUMENT;
  zovik_wave_reader* reader = zovik_wave_open(read_piped, nullptr, &source, info, &status);
  EXPECT_EQ(status, ZOVIK_OK);
  if (!reader) return {};
  const bytes samples = read_through(reader, 5);
  zovik_wave_close(reader);
  return samples;
}

struct refusal {
  const char* name;
  bytes wave;
  int status;
  unsigned refused_bits = 0;  // what the info tells of a refused sample size
};

std::vector<refusal> refusals() {
  const bytes fmt = chunk("fmt ", fmt_body(1, 1, 16));
  const bytes data = chunk("data", bytes(8, 1));
  const bytes list = chunk("LIST", bytes(30, 'x'));
  const bytes whole = riff({fmt, data});
  return {
      {"empty", {}, ZOVIK_ERR_BAD_WAVE},
      {"RIFX", joined({text("RIFX"), bytes(whole.begin() + 4, whole.end())}), ZOVIK_ERR_BAD_WAVE},
      {"AVI form", joined({bytes(whole.begin(), whole.begin() + 8), text("AVI "), bytes(whole.begin() + 12, whole.end())}),
       ZOVIK_ERR_BAD_WAVE},
      {"nothing behind the preamble", riff({text("fmt")}), ZOVIK_ERR_WAVE_NO_FMT},
      {"only a LIST chunk", riff({list}), ZOVIK_ERR_WAVE_NO_FMT},
      {"data before fmt", riff({data, fmt}), ZOVIK_ERR_WAVE_DATA_FIRST},
      {"fmt and no data", riff({fmt, list}), ZOVIK_ERR_WAVE_NO_DATA},
      {"cut inside the fmt chunk", bytes(whole.begin(), whole.begin() + 30), ZOVIK_ERR_WAVE_CUT},
      {"cut inside a LIST before the data", riff({fmt, bytes(list.begin(), list.end() - 5)}), ZOVIK_ERR_WAVE_CUT},
      {"fmt of 14 bytes", riff({chunk("fmt ", bytes(14, 1)), data}), ZOVIK_ERR_WAVE_BAD_FMT},
      {"extensible fmt of 18 bytes", riff({chunk("fmt ", joined({fmt_body(0xFFFE, 1, 16), bytes(2, 0)})), data}),
       ZOVIK_ERR_WAVE_BAD_FMT},
      {"no channels", riff({chunk("fmt ", fmt_body(1, 0, 16)), data}), ZOVIK_ERR_WAVE_BAD_FMT},
      {"ADPCM", riff({chunk("fmt ", fmt_body(2, 1, 4)), data}), ZOVIK_ERR_WAVE_ENCODING},
      {"PCM of 0 bits", riff({chunk("fmt ", fmt_body(1, 2, 0)), data}), ZOVIK_ERR_WAVE_PCM_SIZE, 0},
      {"PCM of 40 bits", riff({chunk("fmt ", fmt_body(1, 2, 40)), data}), ZOVIK_ERR_WAVE_PCM_SIZE, 40},
      {"float of 16 bits", riff({chunk("fmt ", fmt_body(3, 2, 16)), data}), ZOVIK_ERR_WAVE_FLOAT_SIZE, 16},
  };
}

TEST(WaveReading, EachRefusalHasItsOwnStatusAndText) {
  std::set<std::string> texts;
  for (const refusal& r : refusals()) {
    SCOPED_TRACE(r.name);
    unsigned char sentinel = 0;
    unsigned char* samples = &sentinel;
    size_t count = 77;
    zovik_wave_info info{1, 2, 3, 4};
    EXPECT_EQ(zovik_wave_read_all(r.wave.data(), r.wave.size(), &samples, &count, &info), r.status);
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(count, 0u);
    piped source{r.wave, 2};
    int status = ZOVIK_OK;
    zovik_wave_info streamed{1, 2, 3, 4};
    EXPECT_EQ(zovik_wave_open(read_piped, nullptr, &source, &streamed, &status), nullptr);
    EXPECT_EQ(status, r.status);
    // Only a refused sample size is described, so that it can be named.
    const bool sized = r.status == ZOVIK_ERR_WAVE_PCM_SIZE || r.status == ZOVIK_ERR_WAVE_FLOAT_SIZE;
    for (const zovik_wave_info& told : {info, streamed}) {
      EXPECT_EQ(told.sample_rate, sized ? 8000u : 0u);
      EXPECT_EQ(told.channels, sized ? 2u : 0u);
      EXPECT_EQ(told.bits_per_sample, r.refused_bits);
      EXPECT_EQ(told.samples, 0u);
    }
    texts.insert(zovik_strerror(r.status));
  }
  EXPECT_EQ(texts.size(), 9u) << "nine refusals, nine texts";
  EXPECT_EQ(texts.count(zovik_strerror(-1000)), 0u);
}

TEST(WaveReading, AFailingSourceIsAReadError) {
  const bytes wave = pcm_wave(std::vector<int>(100, 1000), 8000, 1, 16);
  for (std::size_t fail_at : {std::size_t{0}, std::size_t{20}, std::size_t{43}}) {
    piped source{wave, 7, fail_at};
    int status = ZOVIK_OK;
    zovik_wave_info info{1, 2, 3, 4};
    EXPECT_EQ(zovik_wave_open(read_piped, nullptr, &source, &info, &status), nullptr);
    EXPECT_EQ(status, ZOVIK_ERR_READ) << fail_at;
    EXPECT_EQ(info.channels, 0u);
  }
  // Behind the header the samples that arrived come out first; the call
  // that finds nothing more reports the failure, with no samples.
  piped source{wave, 7, 44 + 2 * 30 + 1};
  int status = ZOVIK_OK;
  zovik_wave_reader* reader = zovik_wave_open(read_piped, nullptr, &source, nullptr, &status);
  ASSERT_NE(reader, nullptr);
  const bytes samples = read_through(reader, 8, &status);
  EXPECT_EQ(status, ZOVIK_ERR_READ);
  EXPECT_EQ(samples, bytes(30, 131));  // 1000 / 256 = 3, + 128
  size_t got = 5;
  unsigned char more[4];
  EXPECT_EQ(zovik_wave_read(reader, more, sizeof more, &got), ZOVIK_ERR_READ);
  EXPECT_EQ(got, 0u);
  zovik_wave_close(reader);
  EXPECT_EQ(zovik_wave_read(nullptr, more, sizeof more, &got), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_wave_read_frames(nullptr, more, 1, &got), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_wave_open(nullptr, nullptr, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT);
}

int failing_seek(void*, uint64_t) { return -1; }

// Chunks before the data are skipped by reading on, never by seeking: a
// seek callback that fails changes nothing, and a read that fails inside
// the skipped chunk is a read error, not a refused file.
TEST(WaveReading, SkippedChunksAreReadThroughWhateverTheSeekCallbackDoes) {
  const bytes fmt = chunk("fmt ", fmt_body(1, 1, 8));
  const bytes wave = riff({fmt, chunk("LIST", bytes(300, 'x')), chunk("data", bytes(50, 200))});
  piped source{wave, 64};
  int status = ZOVIK_OK;
  zovik_wave_reader* reader = zovik_wave_open(read_piped, failing_seek, &source, nullptr, &status);
  ASSERT_NE(reader, nullptr) << zovik_strerror(status);
  EXPECT_EQ(read_through(reader, 16), bytes(50, 200));
  zovik_wave_close(reader);
  // Byte 12 + 24 + 8 + 100 is inside the LIST chunk's body.
  piped failing{wave, 64, 12 + fmt.size() + 8 + 100};
  EXPECT_EQ(zovik_wave_open(read_piped, failing_seek, &failing, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_READ);
}

// A LIST chunk behind the data is not sound: zovik402 reads its bytes as
// samples, the library stops where the data chunk says.
TEST(WaveReading, ReadingStopsAtTheEndOfTheDataChunk) {
  wave_layout layout;
  layout.bits = 8;
  layout.data = bytes{10, 20, 30, 40, 50};
  layout.after = {chunk("LIST", text("INFOISFT")), chunk("id3 ", bytes(33, 0xEE))};
  const bytes wave = wave_file(layout);
  zovik_wave_info info{};
  EXPECT_EQ(api_wave_samples(wave, &info), layout.data);
  EXPECT_EQ(info.samples, 5u);
  EXPECT_EQ(piped_samples(wave, 1), layout.data);
}

// Found by the fuzzer: a data chunk shorter than one frame holds no sample,
// and reading it gives none, before and after its end.
TEST(WaveReading, ADataChunkShorterThanAFrameGivesNoSamples) {
  wave_layout layout;
  layout.bits = 8;
  layout.channels = 2;
  layout.data = bytes{200};
  layout.after = {chunk("LIST", bytes(6, 'x'))};
  const bytes wave = wave_file(layout);
  zovik_wave_info info{};
  EXPECT_EQ(api_wave_samples(wave, &info), bytes{});
  EXPECT_EQ(info.samples, 0u);
  EXPECT_EQ(piped_samples(wave, 1), bytes{});
}

// A data length of 0 or 0xFFFFFFFF is read to the end; the data's odd
// length leaves a frame cut short, which is dropped; odd chunks before the
// data are padded, or not, as writers do it.
TEST(WaveReading, StreamedLengthsAndPadsAreReadInOrder) {
  std::vector<std::int64_t> words;
  for (int i = 0; i < 300; ++i) words.push_back(((i * 1237) % 65536) - 32768);
  const bytes data = little_endian(words, 2);
  bytes expected;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2)
    expected.push_back(static_cast<std::uint8_t>((words[i] + words[i + 1]) / 2 / 256 + 128));
  for (std::uint32_t unknown : {0u, 0xFFFFFFFFu}) {
    wave_layout layout;
    layout.channels = 2;
    layout.data = data;
    layout.data.insert(layout.data.end(), {1, 2});  // half a frame
    layout.data_length = unknown;
    layout.before = {chunk("LIST", bytes(7, 'x')), chunk("fact", bytes(4, 0))};
    const bytes wave = wave_file(layout);
    for (std::size_t piece : {1u, 5u, 4096u}) {
      SCOPED_TRACE(std::to_string(unknown) + " in pieces of " + std::to_string(piece));
      zovik_wave_info info{};
      EXPECT_EQ(piped_samples(wave, piece, &info), expected);
      EXPECT_EQ(info.samples, ZOVIK_UNKNOWN_LENGTH);
      EXPECT_EQ(info.channels, 2u);
    }
    zovik_wave_info info{};
    EXPECT_EQ(api_wave_samples(wave, &info), expected);
    EXPECT_EQ(info.samples, expected.size()) << "in memory the end is known";
  }
  // An fmt chunk of 17 bytes with the data chunk straight behind it, as
  // zovik402 reads it, and with the pad byte RIFF asks for.
  const bytes fmt17 = joined({fmt_body(1, 1, 8), bytes{0}});
  const bytes unpadded = riff({text("fmt "), little_endian({17}, 4), fmt17, chunk("data", {7, 8})});
  const bytes padded = riff({chunk("fmt ", fmt17), chunk("data", {7, 8})});
  EXPECT_EQ(api_wave_samples(unpadded), (bytes{7, 8}));
  EXPECT_EQ(api_wave_samples(padded), (bytes{7, 8}));
  EXPECT_EQ(piped_samples(unpadded, 1), (bytes{7, 8}));
}

// The frames as the file holds them, in the form the reader names.
TEST(WaveReading, FramesComeInTheFormOfTheirSamples) {
  wave_layout wide;
  wide.bits = 24;
  wide.data = little_endian({0x123456, -2}, 3);
  piped source{wave_file(wide), 2};
  int status = ZOVIK_OK;
  zovik_wave_reader* reader = zovik_wave_open(read_piped, nullptr, &source, nullptr, &status);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(zovik_wave_sample_format(reader), ZOVIK_SAMPLE_S32);
  std::int32_t frames[3] = {};
  size_t got = 0;
  EXPECT_EQ(zovik_wave_read_frames(reader, frames, 3, &got), ZOVIK_OK);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(frames[0], 0x12345600);
  EXPECT_EQ(frames[1], -2 * 256);
  zovik_wave_close(reader);
  EXPECT_EQ(zovik_wave_sample_format(nullptr), 0);

  struct form {
    std::uint16_t tag;
    unsigned bits;
    int format;
  };
  for (const form f : {form{1, 4, ZOVIK_SAMPLE_U8}, form{1, 12, ZOVIK_SAMPLE_S16}, form{1, 32, ZOVIK_SAMPLE_S32},
                       form{3, 32, ZOVIK_SAMPLE_FLOAT}, form{3, 64, ZOVIK_SAMPLE_DOUBLE}}) {
    wave_layout layout;
    layout.format_tag = f.tag;
    layout.bits = f.bits;
    layout.extensible = f.bits > 16;
    piped any{wave_file(layout), 64};
    reader = zovik_wave_open(read_piped, nullptr, &any, nullptr, &status);
    ASSERT_NE(reader, nullptr) << f.bits;
    EXPECT_EQ(zovik_wave_sample_format(reader), f.format) << f.bits;
    zovik_wave_close(reader);
  }
}

// 8000 Hz and 100 samples: every field worked out by hand.
TEST(WaveHeader, IsTheCanonicalHeaderOfEightBitMono) {
  unsigned char header[ZOVIK_WAVE_HEADER_SIZE];
  ASSERT_EQ(zovik_wave_header(8000, 100, header), ZOVIK_OK);
  const bytes expected{0x52, 0x49, 0x46, 0x46, 0x88, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
                       0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x40, 0x1f,
                       0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x64, 0x61, 0x74, 0x61, 0x64, 0x00, 0x00, 0x00};
  EXPECT_EQ(bytes(header, header + sizeof header), expected);
  // The RIFF length, 36 + the count, wraps in 32 bits: 0xFFFFFFFF + 36 is 35.
  ASSERT_EQ(zovik_wave_header(0, 0xFFFFFFFFu, header), ZOVIK_OK);
  EXPECT_EQ(bytes(header + 4, header + 8), (bytes{35, 0, 0, 0}));
  EXPECT_EQ(bytes(header + 24, header + 32), bytes(8, 0)) << "a stream's rate 0 stands";
  EXPECT_EQ(zovik_wave_header(8000, 1, nullptr), ZOVIK_ERR_ARGUMENT);
}

}  // namespace
}  // namespace zovik::testing
