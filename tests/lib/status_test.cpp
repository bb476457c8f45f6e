// Every failure a caller or a damaged input can cause comes back as a status.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "api_fixture.h"
#include "codec/codec_harness.h"

namespace zovik::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;  // the sanitizers' shadow memory needs an unbounded address space
#else
constexpr bool sanitized = false;
#endif

// Returns -1 where append_to returns 0, which the library reports as ZOVIK_ERR_WRITE.
int refuse_writes(void*, const unsigned char*, size_t) { return -1; }
// A read of -1 is an error and comes back as ZOVIK_ERR_READ, while the 0 of empty_read is a plain
// end of input, so that one fails for want of a header.
long failing_read(void*, unsigned char*, size_t) { return -1; }
long empty_read(void*, unsigned char*, size_t) { return 0; }

TEST(Status, EveryCodeHasItsOwnText) {
  const int codes[] = {ZOVIK_OK,
                       ZOVIK_ENDS_EARLY,
                       ZOVIK_ERR_ARGUMENT,
                       ZOVIK_ERR_NO_MEMORY,
                       ZOVIK_ERR_SHORT_HEADER,
                       ZOVIK_ERR_NOT_ZK7,
                       ZOVIK_ERR_BAD_WINDOW,
                       ZOVIK_ERR_BAD_WAVE,
                       ZOVIK_ERR_READ,
                       ZOVIK_ERR_WRITE,
                       ZOVIK_ERR_FINISHED,
                       ZOVIK_ERR_TOO_LONG,
                       ZOVIK_ERR_INTERNAL,
                       ZOVIK_ERR_WAVE_NO_FMT,
                       ZOVIK_ERR_WAVE_DATA_FIRST,
                       ZOVIK_ERR_WAVE_NO_DATA,
                       ZOVIK_ERR_WAVE_CUT,
                       ZOVIK_ERR_WAVE_BAD_FMT,
                       ZOVIK_ERR_WAVE_ENCODING,
                       ZOVIK_ERR_WAVE_PCM_SIZE,
                       ZOVIK_ERR_WAVE_FLOAT_SIZE};
  // A set keeps equal texts once, so its size matches the number of codes only if no two codes
  // share a text. A new status belongs in the list above, or its text goes unchecked.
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
  // Each row breaks one setting and keeps the other valid: windows 0 and 257 lie just outside 1 to
  // 256, rates 0 and 65536 just outside 1 to 65535.
  for (const setting s : {setting{8000, 0}, setting{8000, 257}, setting{65536, 256}, setting{0, 256}}) {
    int status = ZOVIK_OK;
    EXPECT_EQ(zovik_encoder_create(s.rate, s.window, 0, append_to, &out, &status), nullptr);
    EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT) << s.rate << " " << s.window;
    unsigned char* zk7 = nullptr;
    size_t size = 0;
    EXPECT_EQ(zovik_encode(nullptr, 0, s.rate, s.window, &zk7, &size), ZOVIK_ERR_ARGUMENT);
  }
  // The tuned encoder takes the same rates: 0 and anything above 16 bits
  // are no rate a header can carry for a sound.
  for (const unsigned rate : {0u, 65536u}) {
    int status = ZOVIK_OK;
    EXPECT_EQ(zovik_encoder_create_tuned(rate, nullptr, 0, append_to, &out, &status), nullptr);
    EXPECT_EQ(status, ZOVIK_ERR_ARGUMENT) << rate;
  }
  // The ends of the range are accepted. Creating an encoder writes a header at once, so the output
  // is emptied after each one; otherwise the check below would find those headers and not just
  // what refused calls wrote.
  for (const unsigned rate : {1u, 65535u}) {
    int status = ZOVIK_ERR_ARGUMENT;
    zovik_encoder* encoder = zovik_encoder_create(rate, 256, 0, append_to, &out, &status);
    EXPECT_NE(encoder, nullptr) << rate;
    EXPECT_EQ(status, ZOVIK_OK);
    zovik_encoder_destroy(encoder);
    out.clear();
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
  // Changes a byte inside the magic and leaves the rest valid, so only the magic can be the reason
  // for refusal.
  wrong_magic[5] = '8';
  struct header_case {
    bytes header;
    int status;
  };
  // Each header has one thing wrong, so the expected status does not depend on which check runs
  // first.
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
    // Pieces of one byte make the decoder gather the header over many feeds; the status is that of
    // the feed that failed, or of the finish if none did.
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
  // Finishing pushes out the held samples and so meets the refusing sink. The handle counts as
  // finished even though this failed, which is why the next call gives ZOVIK_ERR_FINISHED and not
  // a second write error.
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
  // The tag follows the 12-byte RIFF header and the 8-byte chunk header, hence offset 20. It is
  // stored low byte first, so changing one byte is enough, and the 8-bit sample size left in place
  // does not fit a float.
  float_format[20] = 3;  // format tag 3, IEEE float, of 8 bits
  const bytes empty = mono8({});
  // Twenty bytes hold the RIFF header and the head of the next chunk but nothing of its body, so
  // the file is recognised and then found cut.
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
  // With no bytes there is no RIFF header to recognise, so this is a bad WAVE file and not a cut
  // one.
  EXPECT_EQ(zovik_wave_read_all(nullptr, 0, &samples, &count, nullptr), ZOVIK_ERR_BAD_WAVE);
}

// What a failed call leaves behind is nothing to free or to read: every
// output it would have filled is cleared, whatever the caller put there.
TEST(Status, FailedCallsClearTheirOutputs) {
  // The outputs start as a non-null pointer and non-zero counts, so a call that leaves them alone
  // cannot pass for one that clears them.
  unsigned char sentinel = 0;
  const zovik_info stale{44100, 7, 9};
  // Only the window is wrong here, so the rate and the sample count are readable and must be
  // cleared all the same.
  const bytes bad_header = zk7_header(8000, 10, 0);

  unsigned char* zk7 = &sentinel;
  size_t size = 77;
  EXPECT_EQ(zovik_encode(&sentinel, 1, 0, 256, &zk7, &size), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zk7, nullptr);
  EXPECT_EQ(size, 0u);
  zk7 = &sentinel;
  size = 77;
  // Ordered comparisons with NaN are false, so a range check that only asks whether lambda is
  // below a bound would let it through.
  const zovik_tuning bad_lambda{std::nan(""), 0, 0, ZOVIK_TUNE_PERCEPTUAL};
  EXPECT_EQ(zovik_encode_tuned(&sentinel, 1, 8000, &bad_lambda, &zk7, &size), ZOVIK_ERR_ARGUMENT);
  EXPECT_EQ(zk7, nullptr);
  EXPECT_EQ(size, 0u);

  unsigned char* samples = &sentinel;
  size_t count = 77;
  zovik_info info = stale;
  EXPECT_EQ(zovik_decode(bad_header.data(), bad_header.size(), &samples, &count, &info), ZOVIK_ERR_BAD_WINDOW);
  EXPECT_EQ(samples, nullptr);
  EXPECT_EQ(count, 0u);
  // One sum covers the three fields: left untouched they would give 44100 + 7 + 9 = 44116.
  EXPECT_EQ(info.sample_rate + info.samples + info.window_size, 0u);

  info = stale;
  EXPECT_EQ(zovik_read_info(bad_header.data(), bad_header.size(), &info), ZOVIK_ERR_BAD_WINDOW);
  EXPECT_EQ(info.sample_rate + info.samples + info.window_size, 0u);

  std::uint64_t blocks = 5;
  EXPECT_EQ(zovik_check(bad_header.data(), bad_header.size(), &blocks), ZOVIK_ERR_BAD_WINDOW);
  EXPECT_EQ(blocks, 0u);

  bytes out;
  info = stale;
  EXPECT_EQ(zovik_decode_stream(failing_read, nullptr, append_to, &out, &info), ZOVIK_ERR_READ);
  EXPECT_EQ(info.sample_rate + info.samples + info.window_size, 0u);

  int status = ZOVIK_OK;
  zovik_decoder* decoder = zovik_decoder_create(append_to, &out, &status);
  info = stale;
  EXPECT_EQ(zovik_decoder_info(decoder, &info), ZOVIK_ERR_SHORT_HEADER);
  EXPECT_EQ(info.sample_rate + info.samples + info.window_size, 0u);
  zovik_decoder_destroy(decoder);

  // A second finish fails; the header it hands back is no header at all.
  zovik_encoder* encoder = zovik_encoder_create(8000, 16, 0, append_to, &out, &status);
  unsigned char header[ZOVIK_HEADER_SIZE];
  ASSERT_EQ(zovik_encoder_finish(encoder, header), ZOVIK_OK);
  EXPECT_EQ(header[0], 'K');
  EXPECT_EQ(zovik_encoder_finish(encoder, header), ZOVIK_ERR_FINISHED);
  EXPECT_EQ(bytes(header, header + ZOVIK_HEADER_SIZE), bytes(ZOVIK_HEADER_SIZE, 0));
  zovik_info read_back{};
  // Zeros do not carry the magic, so a caller that ignored the failed finish cannot take the
  // header for a valid one.
  EXPECT_EQ(zovik_read_info(header, sizeof header, &read_back), ZOVIK_ERR_NOT_ZK7);
  zovik_encoder_destroy(encoder);
}

// The length limit shows before a single sample is taken: with one sample
// fed, 2^32 - 1 more would go past what a header can declare.
TEST(Status, MoreSamplesThanAHeaderCanDeclareAreRefused) {
  bytes out;
  int status = ZOVIK_OK;
  zovik_encoder* encoder = zovik_encoder_create(8000, 256, ZOVIK_UNKNOWN_LENGTH, append_to, &out, &status);
  const unsigned char sample = 128;
  ASSERT_EQ(zovik_encoder_feed(encoder, &sample, 1), ZOVIK_OK);
  // Only one byte stands behind this pointer, so the call must refuse by the count alone and read
  // nothing.
  EXPECT_EQ(zovik_encoder_feed(encoder, &sample, ZOVIK_UNKNOWN_LENGTH), ZOVIK_ERR_TOO_LONG);
  EXPECT_EQ(zovik_encoder_finish(encoder, nullptr), ZOVIK_OK);  // the refused piece left the stream whole
  zovik_encoder_destroy(encoder);
}

// A header that declares 2^32 - 1 samples asks the one-call decoder for a
// 4 GiB buffer; in a process whose address space is held to 1 GiB that
// allocation fails, and the call says so.
TEST(Status, AnAllocationThatFailsIsNoMemory) {
  if (sanitized) GTEST_SKIP() << "the sanitizers cannot run in a bounded address space";
  const bytes huge = zk7_header(8000, 0xffffffffu, 256);
  // The limit is set in a child, since a lowered hard limit cannot be raised again by an ordinary
  // process and would bind the tests that follow.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit bound{rlim_t{1} << 30, rlim_t{1} << 30};
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(2);
    unsigned char* samples = nullptr;
    size_t count = 0;
    const int result = zovik_decode(huge.data(), huge.size(), &samples, &count, nullptr);
    // The exit status carries the verdict: 0 for the expected failure with cleared outputs, 1 for
    // any other result, 2 if the limit could not be set. Leaving by _exit runs no exit handlers
    // and flushes no buffers copied from the parent.
    _exit(result == ZOVIK_ERR_NO_MEMORY && samples == nullptr && count == 0 ? 0 : 1);
  }
  int outcome = 0;
  ASSERT_EQ(waitpid(child, &outcome, 0), child);
  // A child killed by a signal has no exit status, so a crash on the failed allocation is caught
  // here.
  ASSERT_TRUE(WIFEXITED(outcome));
  EXPECT_EQ(WEXITSTATUS(outcome), 0);
}

// zovik_check's third answer, between a whole stream and a bad one: the
// header alone, declaring samples, holds none of its blocks.
TEST(Status, AStreamThatEndsEarlyIsNamedAndNoFailure) {
  const bytes header_only = zk7_header(8000, 500, 100);
  std::uint64_t blocks = 9;
  const int status = zovik_check(header_only.data(), header_only.size(), &blocks);
  EXPECT_EQ(status, ZOVIK_ENDS_EARLY);
  EXPECT_GT(status, ZOVIK_OK);  // no failure: it decodes, to silence
  EXPECT_EQ(blocks, 0u);
  EXPECT_STREQ(zovik_strerror(ZOVIK_ENDS_EARLY), "stream ends before its last declared block");
  // The 500 declared samples come out as 128, the midpoint of unsigned 8-bit sound. The wrapper
  // also expects ZOVIK_OK, so the early end is reported by zovik_check and not by this call.
  EXPECT_EQ(api_decode(header_only), bytes(500, 128));
}

}  // namespace
}  // namespace zovik::testing
