// What the environment can do to a run: a header declaring a rate of a few
// Hz, a file size limit, closed standard streams, a temporary directory
// that cannot be used. Each ends in a message and a status, never in a
// signal, a huge allocation, a message inside an output or a file left.
#include <sys/stat.h>

#include "command_fixture.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

bytes tone_file(std::size_t frames, std::uint32_t rate = 8000) { return pcm_wave(test_signal(frames), rate, 1, 16); }

std::uint32_t header_u32(const bytes& zk7, std::size_t at) {
  return zk7[at] | zk7[at + 1] << 8 | zk7[at + 2] << 16 | static_cast<std::uint32_t>(zk7[at + 3]) << 24;
}

// The file of the report: 20,000 bytes of 8-bit mono whose header claims
// `rate` Hz.
bytes claimed_rate_file(std::uint32_t rate) {
  std::vector<int> samples;
  for (int i = 0; i < 20000; ++i) samples.push_back(128 + i % 50);
  return pcm_wave(samples, rate, 1, 8);
}

TEST_F(command_test, ResamplingFromARateOfAFewHzIsRefusedBeforeAnythingIsMade) {
  put("rate1.wav", claimed_rate_file(1));
  const run_result run = zovik({"encode", "-q", "-f", "--rate", "16000", "-o", "r.zk7", "rate1.wav"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zovik: rate1.wav: the input declares a sample rate of 1 Hz; sounds below 1000 Hz are not resampled\n");
  EXPECT_EQ(files_in(dir().path()), std::set<std::string>{"rate1.wav"});
}

// The lowest rate is a rule for resampling only: a file is still encoded
// at the rate it declares, and --rate at that same rate changes nothing.
TEST_F(command_test, TheLowestResampledRateBindsOnlyResampling) {
  struct trial {
    std::uint32_t declared;
    std::vector<std::string> options;
    bool encoded;
  };
  const trial trials[] = {
      {999, {"--rate", "65535"}, false}, {1000, {"--rate", "65535"}, true}, {1, {}, true}, {500, {"--rate", "500"}, true}};
  for (const trial& t : trials) {
    SCOPED_TRACE(t.declared);
    put("in.wav", claimed_rate_file(t.declared));
    std::vector<std::string> args{"encode", "-q", "-f"};
    args.insert(args.end(), t.options.begin(), t.options.end());
    args.push_back("in.wav");
    const run_result run = zovik(args);
    EXPECT_EQ(run.status, t.encoded ? 0 : 1) << run.err;
    if (!t.encoded) continue;
    const bytes zk7 = get("in.zk7");
    ASSERT_GE(zk7.size(), 18u);
    const std::uint32_t rate = t.options.empty() ? t.declared : static_cast<std::uint32_t>(std::stoul(t.options[1]));
    EXPECT_EQ(zk7[8] | zk7[9] << 8, static_cast<int>(rate));
    // 20,000 samples last 20,000 / declared seconds, at the new rate too.
    EXPECT_NEAR(header_u32(zk7, 10), 20000.0 * rate / t.declared, 1.0);
  }
}

// Every write beyond the limit fails with EFBIG instead of ending the
// process by SIGXFSZ: the failure is reported and no temporary file stays.
TEST_F(command_test, AFileSizeLimitIsAFailedWriteWithNoTemporaryLeft) {
  put("a.wav", tone_file(60000, 22050));
  put("b.wav", tone_file(50000, 22050));
  ASSERT_EQ(zovik({"encode", "-q", "a.wav"}).status, 0);
  struct trial {
    std::vector<std::string> args;
    std::vector<std::string> messages;
  };
  const std::string tmpdir = dir().path().string();
  const trial trials[] = {
      {{"encode", "-q", "-f", "-o", "big.zk7", "a.wav"}, {"zovik: big.zk7: write failed: File too large\n"}},
      {{"decode", "-q", "-o", "back.wav", "a.zk7"}, {"zovik: back.wav: write failed: File too large\n"}},
      {{"encode", "-q", "-j", "2", "-d", "out", "a.wav", "b.wav"},
       {"zovik: out/a.zk7: write failed: File too large\n", "zovik: out/b.zk7: write failed: File too large\n"}},
      {{"encode", "-q", "-o", "-", "a.wav"},
       {"zovik: a.wav: cannot write the temporary copy of the output in " + tmpdir + " (TMPDIR): File too large\n"}},
  };
  std::filesystem::create_directory(dir() / "out");
  for (const trial& t : trials) {
    SCOPED_TRACE(t.args[0] + " " + t.args[2] + " " + t.args[3]);
    child_conditions conditions;
    conditions.file_size_limit = 4096;
    conditions.environment = {"TMPDIR=" + tmpdir};
    const run_result run = run_under(program_path("zovik"), t.args, dir().path(), conditions);
    EXPECT_EQ(run.status, 1);
    for (const std::string& message : t.messages) EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"a.wav", "b.wav", "a.zk7", "out"}));
    EXPECT_TRUE(files_in(dir() / "out").empty());
  }
}

// With standard input and error closed, the first files opened take
// descriptors 0 and 2, and a bad stream's message would be written into
// whichever output then holds descriptor 2. Which one does depends on the
// order in which the two jobs open their files; good and bad streams in
// turn give it every chance (without the /dev/null, 9 runs in 10 failed).
TEST_F(command_test, ClosedStandardStreamsLeaveOtherOutputsUntouched) {
  std::vector<std::string> args{"decode", "-q", "-j", "2"};
  std::set<std::string> expected_files;
  for (int i = 0; i < 4; ++i) {
    const std::string good = "a" + std::to_string(i);
    const std::string bad = "b" + std::to_string(i) + ".zk7";
    put(good + ".wav", tone_file(200000 + 1000 * static_cast<std::size_t>(i), 22050));
    ASSERT_EQ(zovik({"encode", "-q", good + ".wav"}).status, 0);
    std::filesystem::remove(dir() / (good + ".wav"));
    put(bad, bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'e', 'a', 'm', ' ', 'a', 't', ' ', 'a', 'l', 'l'});
    args.insert(args.end(), {good + ".zk7", bad});
    expected_files.insert({good + ".zk7", good + ".wav", bad});
  }
  child_conditions conditions;
  conditions.closed = {0, 2};
  const run_result run = run_under(program_path("zovik"), args, dir().path(), conditions);
  EXPECT_EQ(run.status, 1);
  for (int i = 0; i < 4; ++i) {
    const std::string good = "a" + std::to_string(i);
    EXPECT_EQ(get(good + ".wav"), zovik402_decode(get(good + ".zk7"))) << good;
  }
  EXPECT_EQ(files_in(dir().path()), expected_files);
}

// An AU file (24-byte big-endian header, 16-bit linear samples), which
// libsndfile reads and which a pipe therefore spools.
bytes au_file(const std::vector<int>& samples, std::uint32_t rate) {
  bytes file;
  const auto put_be = [&file](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  put_be(0x2e736e64);  // ".snd"
  put_be(24);
  put_be(static_cast<std::uint32_t>(samples.size() * 2));
  put_be(3);  // 16-bit linear PCM
  put_be(rate);
  put_be(1);
  for (int s : samples) {
    file.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    file.push_back(static_cast<std::uint8_t>(s));
  }
  return file;
}

// Both streams held whole before they go on are written in TMPDIR, and a
// TMPDIR that cannot take them is named as the reason.
TEST_F(command_test, SpoolingHappensInTmpdirAndItsFailureSaysSo) {
  put("a.wav", tone_file(4000));
  put("a.au", au_file(test_signal(4000), 8000));
  put("a_file", bytes{'x'});
  struct trial {
    std::string tmpdir;
    std::string reason;
  };
  const trial trials[] = {{"/nonexistent/zovik", "No such file or directory"}, {dir().path() / "a_file", "Not a directory"}};
  for (const trial& t : trials) {
    SCOPED_TRACE(t.tmpdir);
    const std::string where = "cannot make a temporary file in " + t.tmpdir + " (TMPDIR): " + t.reason + "\n";
    const run_result to_pipe = shell("TMPDIR='" + t.tmpdir + "' $ZOVIK encode -q -o - a.wav >out.zk7");
    EXPECT_EQ(to_pipe.status, 1);
    EXPECT_EQ(to_pipe.err, "zovik: a.wav: " + where);
    EXPECT_TRUE(get("out.zk7").empty());
    const run_result from_pipe = shell("cat a.au | TMPDIR='" + t.tmpdir + "' $ZOVIK encode -q -o piped.zk7 -");
    EXPECT_EQ(from_pipe.status, 1);
    EXPECT_EQ(from_pipe.err, "zovik: standard input: " + where);
    EXPECT_FALSE(exists("piped.zk7"));
  }
  const run_result spooled = shell("cat a.au | TMPDIR=. $ZOVIK encode -q -o - - | cat >piped.zk7");
  EXPECT_EQ(spooled.err, "");
  EXPECT_EQ(get("piped.zk7"), zovik402_encode(tone_file(4000), 256));
}

TEST_F(command_test, AnUnwritableTmpdirIsNamedAsTheReason) {
  const std::string reason = why_no_unprivileged_run(program_path("zovik402"));
  if (!reason.empty()) GTEST_SKIP() << "needs a run without privileges: " << reason;
  std::filesystem::create_directory(dir() / "closed");
  std::filesystem::permissions(dir().path(), std::filesystem::perms::all);
  std::filesystem::permissions(dir() / "closed", std::filesystem::perms::owner_all);
  put("a.wav", tone_file(4000));
  std::filesystem::permissions(dir() / "a.wav", std::filesystem::perms::all);
  child_conditions conditions;
  conditions.as_nobody = true;
  conditions.environment = {"TMPDIR=" + (dir() / "closed").string()};
  const run_result run = run_under(program_path("zovik"), {"encode", "-q", "-o", "-", "a.wav"}, dir().path(), conditions);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zovik: a.wav: cannot make a temporary file in " + (dir() / "closed").string() +
                         " (TMPDIR): Permission denied\n");
}

}  // namespace
}  // namespace zovik::testing
