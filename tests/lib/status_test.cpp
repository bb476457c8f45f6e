// Every failure a caller or a damaged input can cause comes back as a status.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

int refuse_writes(void*, const unsigned char*, size_t) { return -1; }
long failing_read(void*, unsigned char*, size_t) { return -1; }
long empty_read(void*, unsigned char*, size_t) { return 0; }

TEST(Status, EveryCodeHasItsOwnText) {
  const int codes[] = {ZOVIK_OK,         ZOVIK_ERR_ARGUMENT,   ZOVIK_ERR_NO_MEMORY, ZOVIK_ERR_SHORT_HEADER,
                       ZOVIK_ERR_NOT_ZK7, ZOVIK_ERR_BAD_WINDOW, ZOVIK_ERR_BAD_WAVE,  ZOVIK_ERR_READ,
                       ZOVIK_ERR_WRITE,   ZOVIK_ERR_FINISHED,   ZOVIK_ERR_TOO_LONG,
                       ZOVIK_ERR_WAVE_NO_FMT, ZOVIK_ERR_WAVE_DATA_FIRST, ZOVIK_ERR_WAVE_NO_DATA,
                       ZOVIK_ERR_WAVE_CUT, ZOVIK_ERR_WAVE_BAD_FMT, ZOVIK_ERR_WAVE_ENCODING,
                       ZOVIK_ERR_WAVE_PCM_SIZE, ZOVIK_ERR_WAVE_FLOAT_SIZE};
  std::set<std::string> texts;
  for (int code : codes) texts.insert(zovik_strerror(code));
  EXPECT_EQ(texts.size(), std::size(codes));
  EXPECT_EQ(texts.count(zovik_strerror(-1000)), 0u);
  EXPECT_STREQ(zovik_strerror(ZOVIK_OK), "success");
}

TEST(Status, VersionMatchesTheMacros) {
  EXPECT_STREQ(zovik_version(), ZOVIK_VERSION_STRING);
  EXPECT_EQ(std::to_string(ZOVIK_VERSION_MAJOR) + "." + std::to_string(ZOVIK_VERSION_MINOR) + "." +
                std::to_string(ZOVIK_VERSION_PATCH),
            ZOVIK_VERSION_STRING);
}

TEST(Status, BadSettingsAreRefusedBeforeAnythingIsWritten) {
  bytes out;
  struct setting {
    unsigned rate, window;
  };
  for (const setting s : {setting{8000, 0}, setting{8000, 257}, setting{65536, 256}}) {
    int status = ZOVIK_OK;
    EXPECT_EQ(zovik_encoder_create(s.rate, s.window, 0, append_to, &out, &status), nullptr);
    EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT) << s.rate << " " << s.window;
    unsigned char* zk7 = nullptr;
    size_t size = 0;
    EXPECT_EQ(zovik_encode(nullptr, 0, s.rate, s.window, &zk7, &size), ZOVIK_ERR_ARGUMENT);
  }
  EXPECT_TRUE(out.empty());
  int status = ZOVIK_OK;
  EXPECT_EQ(zovik_encoder_create(8000, 256, 0, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_decoder_create(nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_encoder_feed(nullptr, nullptr, 0), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_decoder_feed(nullptr, nullptr, 0), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zovik_read_info(nullptr, 0, nullptr), ZOVIK_ERR_ARGUMENT);
}

TEST(Status, BadHeadersAreNamed) {
  const bytes good = zk7_header(8000, 10, 256);
  bytes wrong_magic = good;
  wrong_magic[5] = '8';
  struct header_case {
    bytes header;
    int status;
  };
  const header_case cases[] = {{bytes(good.begin(), good.end() - 1), ZOVIK_ERR_SHORT_HEADER},
                               {wrong_magic, ZOVIK_ERR_NOT_ZK7},
                               {zk7_header(8000, 10, 0), ZOVIK_ERR_BAD_WINDOW},
                               {zk7_header(8000, 10, 257), ZOVIK_ERR_BAD_WINDOW}};
  for (const header_case& c : cases) {
    zovik_info info{};
    EXPECT_EQ(zovik_read_info(c.header.data(), c.header.size(), &info), c.status);
    unsigned char* samples = nullptr;
    size_t count = 0;
    EXPECT_EQ(zovik_decode(c.header.data(), c.header.size(), &samples, &count, nullptr), c.status);
    EXPECT_EQ(zovik_check(c.header.data(), c.header.size(), nullptr), c.status);
    int status = ZOVIK_OK;
    const bytes out = decode_in_pieces(c.header, {1}, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(out.empty());
  }
}

TEST(Status, FailedCallbacksStopTheWork) {
  int status = ZOVIK_OK;
  // The header is written at once, so a refusing sink shows at creation.
  EXPECT_EQ(zovik_encoder_create(8000, 256, 0, refuse_writes, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_WRITE);

  const bytes zk7 = api_encode(test_tone(2000), 8000, 256);
  zovik_decoder* decoder = zovik_decoder_create(refuse_writes, nullptr, &status);
  EXPECT_EQ(zovik_decoder_feed(decoder, zk7.data(), zk7.size()), ZOVIK_OK);  // samples are still held
  EXPECT_EQ(zovik_decoder_finish(decoder), ZOVIK_ERR_WRITE);
  EXPECT_EQ(zovik_decoder_finish(decoder), ZOVIK_ERR_FINISHED);
  zovik_decoder_destroy(decoder);

  bytes out;
  EXPECT_EQ(zovik_decode_stream(failing_read, nullptr, append_to, &out, nullptr), ZOVIK_ERR_READ);
  EXPECT_EQ(zovik_decode_stream(empty_read, nullptr, append_to, &out, nullptr), ZOVIK_ERR_SHORT_HEADER);
  EXPECT_EQ(zovik_wave_open(failing_read, nullptr, nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, ZOVIK_ERR_READ);
  EXPECT_TRUE(out.empty());
}

TEST(Status, AFinishedHandleTakesNoMore) {
  bytes out;
  int status = ZOVIK_OK;
  zovik_encoder* encoder = zovik_encoder_create(8000, 16, 0, append_to, &out, &status);
  ASSERT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);
  const unsigned char sample = 128;
  EXPECT_EQ(zovik_encoder_feed(encoder, &sample, 1), ZOVIK_ERR_FINISHED);
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_ERR_FINISHED);
  zovik_encoder_destroy(encoder);
  EXPECT_EQ(out.size(), std::size_t{ZOVIK_HEADER_SIZE});  // no samples, no blocks
}

TEST(Status, WaveFilesTheLibraryCannotReadAreRefusedByWhatIsWrong) {
  bytes not_riff = mono8(test_tone(10));
  not_riff[0] = 'X';
  bytes float_format = mono8(test_tone(10));
  float_format[20] = 3;  // format tag 3, IEEE float, of 8 bits
  const bytes empty = mono8({});
  const bytes cut_header(empty.begin(), empty.begin() + 20);
  struct refused {
    bytes wave;
    int status;
  };
  for (const refused& r : {refused{not_riff, ZOVIK_ERR_BAD_WAVE}, refused{float_format, ZOVIK_ERR_WAVE_FLOAT_SIZE},
                           refused{cut_header, ZOVIK_ERR_WAVE_CUT}}) {
    unsigned char* samples = nullptr;
    size_t count = 0;
    EXPECT_EQ(zovik_wave_read_all(r.wave.data(), r.wave.size(), &samples, &count, nullptr), r.status);
  }
  unsigned char* samples = nullptr;
  size_t count = 0;
  EXPECT_EQ(zovik_wave_read_all(nullptr, 0, &samples, &count, nullptr), ZOVIK_ERR_BAD_WAVE);
}

}  // namespace
}  // namespace zovik::testing
