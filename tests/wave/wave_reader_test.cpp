#include "wave/wave_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "tests/wave/wave_bytes.h"

namespace zovik {
namespace {

using testing::bytes;
using testing::canonical_wave;
using testing::pcm_format;
using testing::put_le;
using testing::put_tag;
using testing::words;

using stream_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

stream_ptr open_bytes(const bytes& content) { return {testing::stream_with(content), &std::fclose}; }

// A record no successful read can produce, to show a failed read left it alone.
constexpr wavh sentinel{0xEE, 0xEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};

bool same(const wavh& a, const wavh& b) {
  return a.channels == b.channels && a.bits_per_sample == b.bits_per_sample &&
         a.sample_count == b.sample_count && a.data_length == b.data_length &&
         a.sample_rate == b.sample_rate;
}

// Every readsample result up to and including the first -1.
std::vector<int> all_samples(std::FILE* stream, const wavh& header) {
  std::vector<int> values;
  for (int i = 0; i < 100000; ++i) {
    values.push_back(readsample(stream, header));
    if (values.back() == -1) break;
  }
  return values;
}

// An 8-bit mono header with a chunk of `kind` between fmt and data.
bytes with_chunk_before_data(bytes file, const std::string& kind) {
  bytes chunk = testing::tag_bytes(kind);
  chunk.insert(chunk.end(), {4, 0, 0, 0, 'I', 'N', 'F', 'O'});
  file.insert(file.begin() + 36, chunk.begin(), chunk.end());
  return file;
}

bytes canonical_with(std::size_t at, std::uint32_t value, int size) {
  bytes file = canonical_wave({}, {1, 2, 3, 4});
  put_le(file, at, value, size);
  return file;
}

bytes canonical_tagged(std::size_t at, const std::string& tag) {
  bytes file = canonical_wave({}, {1, 2, 3, 4});
  put_tag(file, at, tag);
  return file;
}

bytes cut(bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

struct refused_case {
  const char* name;
  bytes file;
  std::int16_t expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }

std::vector<refused_case> refused_cases() {
  bytes not_pcm_no_data = canonical_with(20, 3, 2);
  put_tag(not_pcm_no_data, 36, "LIST");
  bytes bad_channels_no_data = canonical_with(22, 3, 2);
  put_tag(bad_channels_no_data, 36, "LIST");
  return {
      {"not_riff", canonical_tagged(0, "RIFX"), 2},
      {"not_wave", canonical_tagged(8, "AVI "), 3},
      {"no_fmt_at_12", canonical_tagged(12, "LIST"), 4},
      {"float_format_tag", canonical_with(20, 3, 2), 5},
      {"extensible_format_tag", canonical_with(20, 0xFFFE, 2), 5},
      {"list_chunk_before_data", with_chunk_before_data(canonical_wave({}, {1, 2}), "LIST"), 6},
      {"fact_chunk_before_data", with_chunk_before_data(canonical_wave({}, {1, 2}), "fact"), 6},
      {"three_channels", canonical_with(22, 3, 2), 7},
      {"zero_channels", canonical_with(22, 0, 2), 7},
      // 257 channels: the low byte alone would pass as mono.
      {"channels_257", canonical_with(22, 257, 2), 7},
      {"bits_24", canonical_with(34, 24, 2), 7},
      {"bits_0", canonical_with(34, 0, 2), 7},
      {"bits_17", canonical_with(34, 17, 2), 7},
      // 264 bits: the low byte alone would pass as 8.
      {"bits_264", canonical_with(34, 264, 2), 7},
      {"cut_at_30", cut(canonical_wave({}), 30), 1},
      {"fmt_length_past_end", canonical_with(16, 1000, 4), 1},
      // 20 + 0xFFFFFFFC wraps to 16 in 32 bits: the "chunk" there is the fmt
      // length itself, not "data". Unwrapped it would lie past the end (1).
      {"fmt_length_wrapping", canonical_with(16, 0xFFFFFFFC, 4), 6},
      // The order of the checks: format tag before the data chunk, the data
      // chunk before the channel and bit limits, reads before everything.
      {"not_pcm_and_no_data", not_pcm_no_data, 5},
      {"bad_channels_and_no_data", bad_channels_no_data, 6},
      {"bad_bits_and_cut_in_data_length", cut(canonical_with(34, 24, 2), 42), 1},
      {"not_pcm_and_cut_in_fmt_body", cut(canonical_with(20, 3, 2), 30), 1},
  };
}

class refused_header : public ::testing::TestWithParam<refused_case> {};

TEST_P(refused_header, GivesItsCodeAndLeavesTheRecord) {
  stream_ptr stream = open_bytes(GetParam().file);
  wavh header = sentinel;
  EXPECT_EQ(readwavh(stream.get(), header), GetParam().expected);
  EXPECT_TRUE(same(header, sentinel));
}

INSTANTIATE_TEST_SUITE_P(wave_reader, refused_header, ::testing::ValuesIn(refused_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(wave_reader, EveryTruncatedCanonicalHeaderIsAReadFailure) {
  const bytes whole = canonical_wave({});
  for (std::size_t size = 0; size < whole.size(); ++size) {
    stream_ptr stream = open_bytes(cut(whole, size));
    wavh header = sentinel;
    EXPECT_EQ(readwavh(stream.get(), header), 1) << "cut at " << size;
    EXPECT_TRUE(same(header, sentinel)) << "cut at " << size;
  }
}

// Files with the fmt chunk's length L other than 16: the data chunk header
// stands at 20 + L, with no pad byte for odd L.
bytes with_fmt_length(std::uint32_t length, const bytes& data) {
  bytes file = canonical_wave({}, {});
  file.resize(36);
  put_le(file, 16, length, 4);
  file.resize(20 + length, 0xAA);  // the extension bytes, skipped unread
  bytes chunk = testing::tag_bytes("data");
  chunk.insert(chunk.end(), {static_cast<std::uint8_t>(data.size()), 0, 0, 0});
  chunk.insert(chunk.end(), data.begin(), data.end());
  file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

TEST(wave_reader, FindsTheDataChunkBehindAnFmtChunkOfAnyLength) {
  for (std::uint32_t length : {16u, 17u, 18u, 40u}) {
    stream_ptr stream = open_bytes(with_fmt_length(length, {9, 8, 7}));
    wavh header = sentinel;
    ASSERT_EQ(readwavh(stream.get(), header), 0) << "fmt length " << length;
    EXPECT_EQ(std::ftell(stream.get()), 28 + static_cast<long>(length));
    EXPECT_EQ(header.data_length, 3u);
    EXPECT_EQ(all_samples(stream.get(), header), (std::vector<int>{9, 8, 7, -1}));
  }
}

TEST(wave_reader, ReadsTheWholeFmtBodyEvenWhenTheChunkClaimsLess) {
  // L = 8 puts the data chunk at 28, over the byte rate field. The body's
  // 16 bytes are read regardless, so the bit depth at 34 still counts, and
  // the data length is the block align and bits fields: 4 | 16 << 16.
  bytes file = canonical_wave({2, 16, 8000}, {});
  put_le(file, 16, 8, 4);
  put_tag(file, 28, "data");
  stream_ptr stream = open_bytes(file);
  wavh header = sentinel;
  ASSERT_EQ(readwavh(stream.get(), header), 0);
  EXPECT_EQ(header.data_length, 0x00100004u);
  EXPECT_EQ(header.sample_count, 0x00100004u / 4);
  EXPECT_EQ(std::ftell(stream.get()), 36);
}

TEST(wave_reader, CanonicalMonoByteFileGivesItsBytesThenEnd) {
  const bytes data = {0, 1, 127, 128, 200, 255};
  stream_ptr stream = open_bytes(canonical_wave({1, 8, 22050}, data));
  wavh header = sentinel;
  ASSERT_EQ(readwavh(stream.get(), header), 0);
  EXPECT_TRUE(same(header, wavh{1, 8, 6, 6, 22050}));
  EXPECT_EQ(std::ftell(stream.get()), 44);
  EXPECT_EQ(all_samples(stream.get(), header), (std::vector<int>{0, 1, 127, 128, 200, 255, -1}));
}

TEST(wave_reader, IgnoresAWrongRiffLength) {
  for (std::uint32_t riff_length : {0u, 1u, 0xFFFFFFFFu}) {
    bytes file = canonical_wave({}, {5, 6});
    put_le(file, 4, riff_length, 4);
    stream_ptr stream = open_bytes(file);
    wavh header = sentinel;
    ASSERT_EQ(readwavh(stream.get(), header), 0);
    EXPECT_EQ(all_samples(stream.get(), header), (std::vector<int>{5, 6, -1}));
  }
}

struct count_case {
  std::uint16_t channels;
  std::uint16_t bits;
  std::uint32_t data_length;
  std::uint32_t sample_count;  // data length / (channels x bytes per sample), remainder dropped
};

TEST(wave_reader, SampleCountIsWholeFramesOfTheDataLength) {
  const count_case cases[] = {
      {1, 16, 101, 50}, {2, 8, 101, 50},  {1, 12, 101, 50},          {1, 4, 101, 101},
      {1, 9, 101, 50},  {2, 16, 101, 25}, {2, 1, 101, 50},           {1, 8, 0, 0},
      {2, 16, 3, 0},    {1, 8, 0xFFFFFFFF, 0xFFFFFFFF}, {2, 16, 0xFFFFFFFF, 0x3FFFFFFF},
  };
  for (const count_case& c : cases) {
    bytes file = canonical_wave({c.channels, c.bits, 44100});
    put_le(file, 40, c.data_length, 4);
    stream_ptr stream = open_bytes(file);
    wavh header = sentinel;
    ASSERT_EQ(readwavh(stream.get(), header), 0);
    const wavh expected{static_cast<std::uint8_t>(c.channels), static_cast<std::uint8_t>(c.bits),
                        c.sample_count, c.data_length, 44100};
    EXPECT_TRUE(same(header, expected))
        << c.channels << " channels, " << c.bits << " bits, data length " << c.data_length
        << ": sample_count " << header.sample_count;
  }
}

struct mapping_case {
  const char* name;
  std::uint16_t channels;
  std::uint16_t bits;
  bytes data;
  std::vector<int> expected;  // every readsample result, ending in -1
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const mapping_case& c, std::ostream* os) { *os << c.name; }

std::vector<mapping_case> mapping_cases() {
  return {
      {"byte_mono", 1, 8, {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255, -1}},
      // (a + b) / 2 rounded down, the sum not kept to 8 bits: 255 + 255 stays 255.
      {"byte_stereo", 2, 8, {255, 0, 1, 0, 254, 255, 255, 255, 0, 0}, {127, 0, 254, 255, 0, -1}},
      // Narrow samples come out as the whole byte, not rescaled.
      {"four_bit_mono", 1, 4, {0x9F, 0x10}, {0x9F, 0x10, -1}},
      // s / 256 truncated toward zero, plus 128: -255..255 all give 128;
      // -257 gives -1 + 128 (an arithmetic shift would give 126 for -511).
      {"word_mono", 1, 16,
       words({-32768, -256, -255, -1, 0, 255, 256, 32767, -257, -511, -512}),
       {0, 127, 128, 128, 128, 128, 129, 255, 127, 127, 126, -1}},
      // 12 bits: the word is taken as it stands, 2048 / 256 = 8.
      {"twelve_bit_mono", 1, 12, words({2048, -2048}), {136, 120, -1}},
      // m = (s1 + s2) / 2 in 32 bits, truncated; then m / 256 + 128.
      // (-300, -212): m = -256, gives 127. (-511, 0): m = -255 (not -256),
      // gives 128. (32767, 1): m = 16384, gives 192; a 16-bit sum would wrap
      // to -32768 and give 64. (32767, 32767): m = 32767, gives 255.
      {"word_stereo", 2, 16,
       words({-1, 0, -300, -212, -32768, -32768, 32767, 32767, -511, 0, 32767, 1, 511, 0}),
       {128, 127, 0, 255, 128, 192, 128, -1}},
      // Truncated last frames are dropped whole.
      {"byte_stereo_cut_after_first_channel", 2, 8, {10, 20, 30}, {15, -1}},
      {"word_mono_cut_in_a_word", 1, 16, {0x00, 0x01, 0x00}, {129, -1}},
      {"word_stereo_cut_after_first_channel", 2, 16, words({512, 512, 256}), {130, -1}},
      {"word_stereo_cut_in_second_channel", 2, 16, {0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00},
       {130, -1}},
  };
}

class sample_mapping : public ::testing::TestWithParam<mapping_case> {};

TEST_P(sample_mapping, GivesTheExpectedValues) {
  const mapping_case& c = GetParam();
  stream_ptr stream = open_bytes(canonical_wave({c.channels, c.bits, 8000}, c.data));
  wavh header = sentinel;
  ASSERT_EQ(readwavh(stream.get(), header), 0);
  const wavh before = header;
  EXPECT_EQ(all_samples(stream.get(), header), c.expected);
  EXPECT_EQ(readsample(stream.get(), header), -1) << "end is final";
  EXPECT_TRUE(same(header, before));
}

// The block reader gives what readsample gives frame by frame, whatever
// the number of frames asked for at once, and stops at the first frame that
// is not whole.
TEST_P(sample_mapping, BlockReadsGiveTheSameValues) {
  const mapping_case& c = GetParam();
  const std::vector<int> values(c.expected.begin(), c.expected.end() - 1);  // without the final -1
  for (std::uint16_t chunk : {1, 2, 3, 256}) {
    stream_ptr stream = open_bytes(canonical_wave({c.channels, c.bits, 8000}, c.data));
    wavh header = sentinel;
    ASSERT_EQ(readwavh(stream.get(), header), 0);
    std::vector<int> got;
    for (;;) {
      std::int16_t block[256];
      std::fill(std::begin(block), std::end(block), std::int16_t{-7});
      const std::uint16_t frames = read_frames(stream.get(), header, block, chunk);
      ASSERT_LE(frames, chunk);
      if (frames < chunk) {
        EXPECT_EQ(block[frames], -7) << "wrote behind the frames read";
      }
      got.insert(got.end(), block, block + frames);
      if (frames < chunk) break;
    }
    EXPECT_EQ(got, values) << "chunk " << chunk;
    std::int16_t none[1] = {-7};
    EXPECT_EQ(read_frames(stream.get(), header, none, 0), 0);
    EXPECT_EQ(none[0], -7);
  }
}

INSTANTIATE_TEST_SUITE_P(wave_reader, sample_mapping, ::testing::ValuesIn(mapping_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(wave_reader, BytesBehindTheDataChunkComeOutAsSamples) {
  // The data chunk says 2 bytes; a LIST chunk follows it.
  bytes file = canonical_wave({}, {100, 101});
  const bytes trailer = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
  file.insert(file.end(), trailer.begin(), trailer.end());
  stream_ptr stream = open_bytes(file);
  wavh header = sentinel;
  ASSERT_EQ(readwavh(stream.get(), header), 0);
  EXPECT_EQ(header.sample_count, 2u);
  EXPECT_EQ(all_samples(stream.get(), header), (std::vector<int>{100, 101, 'L', 'I', 'S', 'T', 0, 0, 0, 0, -1}));
}

// The texts are written here in UTF-8 and turned into code page 852 bytes
// with the code page's table, so a wrong byte in the program shows.
std::string cp852(const std::string& utf8) {
  struct letter {
    const char* utf8;
    char cp852;
  };
  const letter letters[] = {{"ą", '\xA5'}, {"ć", '\x86'}, {"ę", '\xA9'}, {"ł", '\x88'}, {"ń", '\xE4'},
                            {"ó", '\xA2'}, {"ś", '\x98'}, {"ź", '\xAB'}, {"ż", '\xBE'}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool replaced = false;
    for (const letter& l : letters) {
      const std::string pattern = l.utf8;
      if (utf8.compare(i, pattern.size(), pattern) == 0) {
        out += l.cp852;
        i += pattern.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      EXPECT_LT(static_cast<unsigned char>(utf8[i]), 0x80) << "letter missing from the table";
      out += utf8[i++];
    }
  }
  return out;
}

TEST(wave_reader, ErrorTextsInCodePage852) {
  const struct {
    std::int16_t code;
    const char* text;
  } cases[] = {
      {0, "Format .wav OK"},
      {1, "Błąd odczytu pliku"},
      {2, "To nie jest format RIFF"},
      {3, "To nie jest format WAVE"},
      {4, "To nie jest format fmtWAVE"},
      {5, "Dane nie są w formacie PCM"},
      {6, "To nie jest odcinek danych"},
      {7, "Format nie obsługiwany"},
      {8, "???"},
      {-1, "???"},
      {32767, "???"},
      {-32768, "???"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(wav_error_text(c.code)), cp852(c.text)) << c.code;
}

}  // namespace
}  // namespace zovik
