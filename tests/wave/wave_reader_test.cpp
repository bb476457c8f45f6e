#include "wave/wave_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/wave/test_source.h"
#include "tests/wave/wave_bytes.h"

namespace zovik {
namespace {

using testing::bytes;
using testing::canonical_wave;
using testing::pcm_format;
using testing::put_le;
using testing::put_tag;
using testing::test_source;
using testing::words;

// A record no successful read can produce, to show a failed read left it alone.
constexpr wavh sentinel{0xEE, 0xEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};

bool same(const wavh& a, const wavh& b) {
  return a.channels == b.channels && a.bits_per_sample == b.bits_per_sample &&
         a.sample_count == b.sample_count && a.data_length == b.data_length &&
         a.sample_rate == b.sample_rate;
}

// Every value the sample reader gives, asking for `chunk` at a time until
// it gives fewer. Checks that nothing is written behind the values given.
std::vector<int> all_samples(byte_source& source, const wavh& header, std::size_t chunk = 256) {
  wave_sample_reader reader(source, header);
  std::vector<int> values;
  std::vector<std::uint8_t> block(chunk + 1);
  for (;;) {
    std::fill(block.begin(), block.end(), std::uint8_t{0xEE});
    const std::size_t given = reader.read(block.data(), chunk);
    EXPECT_LE(given, chunk);
    if (given > chunk) break;
    EXPECT_EQ(block[given], 0xEE) << "wrote behind the values given";
    values.insert(values.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(given));
    if (given < chunk) break;
  }
  EXPECT_EQ(reader.read(block.data(), chunk), 0u) << "the end is final";
  return values;
}

std::uint64_t position_of(const byte_source& source) {
  std::uint64_t at = 0;
  EXPECT_TRUE(source.tell(at));
  return at;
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
  test_source source(GetParam().file);
  wavh header = sentinel;
  EXPECT_EQ(readwavh(source, header), GetParam().expected);
  EXPECT_TRUE(same(header, sentinel));
}

INSTANTIATE_TEST_SUITE_P(wave_reader, refused_header, ::testing::ValuesIn(refused_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(wave_reader, EveryTruncatedCanonicalHeaderIsAReadFailure) {
  const bytes whole = canonical_wave({});
  for (std::size_t size = 0; size < whole.size(); ++size) {
    test_source source(cut(whole, size));
    wavh header = sentinel;
    EXPECT_EQ(readwavh(source, header), 1) << "cut at " << size;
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
    test_source source(with_fmt_length(length, {9, 8, 7}));
    wavh header = sentinel;
    ASSERT_EQ(readwavh(source, header), 0) << "fmt length " << length;
    EXPECT_EQ(position_of(source), 28u + length);
    EXPECT_EQ(header.data_length, 3u);
    EXPECT_EQ(all_samples(source, header), (std::vector<int>{9, 8, 7}));
  }
}

TEST(wave_reader, ReadsTheWholeFmtBodyEvenWhenTheChunkClaimsLess) {
  // L = 8 puts the data chunk at 28, over the byte rate field. The body's
  // 16 bytes are read regardless, so the bit depth at 34 still counts, and
  // the data length is the block align and bits fields: 4 | 16 << 16.
  bytes file = canonical_wave({2, 16, 8000}, {});
  put_le(file, 16, 8, 4);
  put_tag(file, 28, "data");
  test_source source(file);
  wavh header = sentinel;
  ASSERT_EQ(readwavh(source, header), 0);
  EXPECT_EQ(header.data_length, 0x00100004u);
  EXPECT_EQ(header.sample_count, 0x00100004u / 4);
  EXPECT_EQ(position_of(source), 36u);
}

TEST(wave_reader, CanonicalMonoByteFileGivesItsBytesThenEnd) {
  const bytes data = {0, 1, 127, 128, 200, 255};
  test_source source(canonical_wave({1, 8, 22050}, data));
  wavh header = sentinel;
  ASSERT_EQ(readwavh(source, header), 0);
  EXPECT_TRUE(same(header, wavh{1, 8, 6, 6, 22050}));
  EXPECT_EQ(position_of(source), 44u);
  EXPECT_EQ(all_samples(source, header), (std::vector<int>{0, 1, 127, 128, 200, 255}));
}

TEST(wave_reader, IgnoresAWrongRiffLength) {
  for (std::uint32_t riff_length : {0u, 1u, 0xFFFFFFFFu}) {
    bytes file = canonical_wave({}, {5, 6});
    put_le(file, 4, riff_length, 4);
    test_source source(file);
    wavh header = sentinel;
    ASSERT_EQ(readwavh(source, header), 0);
    EXPECT_EQ(all_samples(source, header), (std::vector<int>{5, 6}));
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
    test_source source(file);
    wavh header = sentinel;
    ASSERT_EQ(readwavh(source, header), 0);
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
  std::vector<int> expected;  // every value the reader gives
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const mapping_case& c, std::ostream* os) { *os << c.name; }

std::vector<mapping_case> mapping_cases() {
  return {
      {"byte_mono", 1, 8, {0, 1, 127, 128, 254, 255}, {0, 1, 127, 128, 254, 255}},
      // (a + b) / 2 rounded down, the sum not kept to 8 bits: 255 + 255 stays 255.
      {"byte_stereo", 2, 8, {255, 0, 1, 0, 254, 255, 255, 255, 0, 0}, {127, 0, 254, 255, 0}},
      // Narrow samples come out as the whole byte, not rescaled.
      {"four_bit_mono", 1, 4, {0x9F, 0x10}, {0x9F, 0x10}},
      // s / 256 truncated toward zero, plus 128: -255..255 all give 128;
      // -257 gives -1 + 128 (an arithmetic shift would give 126 for -511).
      {"word_mono", 1, 16,
       words({-32768, -256, -255, -1, 0, 255, 256, 32767, -257, -511, -512}),
       {0, 127, 128, 128, 128, 128, 129, 255, 127, 127, 126}},
      // 12 bits: the word is taken as it stands, 2048 / 256 = 8.
      {"twelve_bit_mono", 1, 12, words({2048, -2048}), {136, 120}},
      // m = (s1 + s2) / 2 in 32 bits, truncated; then m / 256 + 128.
      // (-300, -212): m = -256, gives 127. (-511, 0): m = -255 (not -256),
      // gives 128. (32767, 1): m = 16384, gives 192; a 16-bit sum would wrap
      // to -32768 and give 64. (32767, 32767): m = 32767, gives 255.
      {"word_stereo", 2, 16,
       words({-1, 0, -300, -212, -32768, -32768, 32767, 32767, -511, 0, 32767, 1, 511, 0}),
       {128, 127, 0, 255, 128, 192, 128}},
      // Truncated last frames are dropped whole.
      {"byte_stereo_cut_after_first_channel", 2, 8, {10, 20, 30}, {15}},
      {"word_mono_cut_in_a_word", 1, 16, {0x00, 0x01, 0x00}, {129}},
      {"word_stereo_cut_after_first_channel", 2, 16, words({512, 512, 256}), {130}},
      {"word_stereo_cut_in_second_channel", 2, 16, {0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00},
       {130}},
  };
}

class sample_mapping : public ::testing::TestWithParam<mapping_case> {};

// The same values whatever the number asked for at once, and whether the
// source hands the file over whole or a byte at a time, as a pipe may.
TEST_P(sample_mapping, GivesTheExpectedValues) {
  const mapping_case& c = GetParam();
  for (std::size_t piece : {std::size_t{1}, std::size_t{1} << 20})
    for (std::size_t chunk : {1, 2, 3, 256, 5000}) {
      test_source source(canonical_wave({c.channels, c.bits, 8000}, c.data));
      source.in_pieces_of(piece);
      wavh header = sentinel;
      ASSERT_EQ(readwavh(source, header), 0);
      const wavh before = header;
      EXPECT_EQ(all_samples(source, header, chunk), c.expected) << "pieces of " << piece << ", chunk " << chunk;
      EXPECT_TRUE(same(header, before));
    }
}

INSTANTIATE_TEST_SUITE_P(wave_reader, sample_mapping, ::testing::ValuesIn(mapping_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(wave_reader, BytesBehindTheDataChunkComeOutAsSamples) {
  // The data chunk says 2 bytes; a LIST chunk follows it.
  bytes file = canonical_wave({}, {100, 101});
  const bytes trailer = {'L', 'I', 'S', 'T', 0, 0, 0, 0};
  file.insert(file.end(), trailer.begin(), trailer.end());
  test_source source(file);
  wavh header = sentinel;
  ASSERT_EQ(readwavh(source, header), 0);
  EXPECT_EQ(header.sample_count, 2u);
  EXPECT_EQ(all_samples(source, header), (std::vector<int>{100, 101, 'L', 'I', 'S', 'T', 0, 0, 0, 0}));
}

// A source whose read fails part way: the values before the failure come
// out, the frame it cut is dropped, and the reader asks no more, though this
// source would go on giving bytes.
TEST(wave_reader, AFailedReadEndsTheSamples) {
  const bytes data = words({256, 512, 768, 1024});
  for (std::size_t good : {0u, 1u, 2u, 3u, 4u, 7u}) {
    test_source source(canonical_wave({1, 16, 8000}, data));
    source.failing_at(44 + good);
    wavh header = sentinel;
    ASSERT_EQ(readwavh(source, header), 0);
    const std::vector<int> expected = {129, 130, 131, 132};
    EXPECT_EQ(all_samples(source, header), std::vector<int>(expected.begin(), expected.begin() + good / 2))
        << good << " good bytes";
    EXPECT_TRUE(source.failed());
  }
}

// The reader takes the source in chunks of many frames rather than a read
// per byte or per frame, even when asked for one value at a time.
TEST(wave_reader, ReadsTheSourceInLargeChunks) {
  const std::size_t size = 10000;
  bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  test_source source(canonical_wave({1, 8, 8000}, data));
  wavh header = sentinel;
  ASSERT_EQ(readwavh(source, header), 0);
  const int header_reads = source.reads();
  wave_sample_reader reader(source, header);
  EXPECT_EQ(source.reads(), header_reads) << "nothing is read before it is asked for";
  std::size_t given = 0;
  for (std::uint8_t value = 0; reader.read(&value, 1) == 1; ++given) ASSERT_EQ(value, data[given]) << given;
  EXPECT_EQ(given, size);
  // At least a thousand bytes per read, besides the read that finds the end.
  EXPECT_LE(source.reads() - header_reads, 1 + static_cast<int>(size / 1000));
}

// The data chunk is looked for behind the fmt chunk from where the file
// starts in its source, not from the source's first byte.
TEST(wave_reader, FindsTheDataChunkOfAFileFurtherIntoItsSource) {
  bytes content = {'j', 'u', 'n', 'k'};
  const bytes file = with_fmt_length(18, {3, 4});
  content.insert(content.end(), file.begin(), file.end());
  test_source source(content);
  std::uint8_t junk[4];
  ASSERT_EQ(source.read(junk, 4), 4u);
  wavh header = sentinel;
  ASSERT_EQ(readwavh(source, header), 0);
  EXPECT_EQ(position_of(source), 4u + 28 + 18);
  EXPECT_EQ(all_samples(source, header), (std::vector<int>{3, 4}));
}

// A source that cannot tell its position cannot find the data chunk: a read
// failure, but only once the format tag has been checked.
TEST(wave_reader, ASourceWithoutPositionsFailsAfterTheFormatTag) {
  const struct {
    const char* name;
    bytes file;
    std::int16_t expected;
  } cases[] = {
      {"pcm", canonical_wave({}, {1, 2}), 1},
      {"not_pcm", canonical_with(20, 3, 2), 5},
      {"not_riff", canonical_tagged(0, "RIFX"), 2},
  };
  for (const auto& c : cases) {
    test_source source(c.file);
    source.without_positions();
    wavh header = sentinel;
    EXPECT_EQ(readwavh(source, header), c.expected) << c.name;
    EXPECT_TRUE(same(header, sentinel)) << c.name;
  }
}

// Header fields arriving a byte per read, as from a pipe, are gathered.
TEST(wave_reader, GathersAHeaderHandedOverInPieces) {
  test_source source(with_fmt_length(18, {5}));
  source.in_pieces_of(1);
  wavh header = sentinel;
  ASSERT_EQ(readwavh(source, header), 0);
  EXPECT_TRUE(same(header, wavh{1, 8, 1, 1, 8000}));
}

}  // namespace
}  // namespace zovik
