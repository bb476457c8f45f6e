// The command line's answers to what a new user types first, and what
// info shows: durations, the bit rate of a cut stream, JSON for scripts.
#include <nlohmann/json.hpp>

#include <sstream>

#include "command_fixture.h"
#include "lib/zovik.h"

namespace zovik::testing {
namespace {

// Runs the command line in a fixture directory and compares its exit status, output and error text
// with exact expectations. Usage mistakes and help need little more than arguments, while the
// duration cases feed info hand-built headers with no blocks behind them. The tests on info_test
// share one encoded stream and a copy cut to half its bytes, and work out the expected bit rates
// from byte and block counts instead of taking them from the command.
const std::string command_list = "the commands are encode, decode, info and test";

TEST_F(command_test, WordsThatAreNoCommandAreNamedWithTheCommands) {
  // Both files must exist before the cases run: two cases expect the answer "is a file, not a
  // command", which ends in encode for the WAVE file and decode for the .zk7 file.
  put("x.wav", pcm_wave(test_signal(800), 8000, 1, 16));
  put("y.zk7", zovik402_encode(get("x.wav"), 256));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"play", "x.zk7"}, "zovik: unknown command play; " + command_list + " (zovik help shows them)\n"},
      {{"x.wav"}, "zovik: x.wav is a file, not a command; " + command_list + " (zovik encode x.wav)\n"},
      {{"y.zk7"}, "zovik: y.zk7 is a file, not a command; " + command_list + " (zovik decode y.zk7)\n"},
      {{"help", "play"}, "zovik: unknown command play; " + command_list + " (zovik help shows them)\n"},
      {{"-v"}, "zovik: unknown option -v; --version shows the version\n"},
      {{"-q", "encode", "x.wav"},
       "zovik: unknown option -q; options come after the command (zovik help COMMAND shows them)\n"},
      {{}, "zovik: a command is needed: encode, decode, info and test (zovik help shows them)\n"},
      {{"encode", "--best", "--lambda", "8", "x.wav"},
       "zovik: --best and --lambda both set the tuned encoder's trade-off: give --best for the default encoder's "
       "size with less noise, or --lambda X alone for a fixed trade-off\n"},
      {{"encode", "--best", "--quality", "7", "x.wav"},
       "zovik: --best and --quality both set the tuned encoder's trade-off: give --best for the default encoder's "
       "size with less noise, or --quality Q alone for a fixed quality level\n"},
      {{"encode", "--bitrate", "12", "--best", "x.wav"},
       "zovik: --best and --bitrate both set the tuned encoder's trade-off: give --best for the default encoder's "
       "size with less noise, or --bitrate KBPS alone for a fixed bit rate\n"},
      {{"encode", "--raw", "8000,s20le,1", "x.wav"},
       "zovik: --raw: unknown sample format s20le (one of u8, s8, s16le, s16be, s24le, s24be, s32le, s32be, f32le, "
       "f32be, f64le, f64be, ulaw, alaw)\n"},
      {{"encode", "--raw", "8000,s16le", "x.wav"},
       "zovik: --raw takes RATE,FORMAT,CHANNELS (as 8000,s16le,1), not 8000,s16le\n"},
      {{"encode", "--raw", "0x10,s16le,1", "x.wav"},
       "zovik: --raw: the rate must be a whole number of Hz from 1 to 1000000, not 0x10\n"},
      {{"encode", "--raw", "8000,s16le,0", "x.wav"},
       "zovik: --raw: the channels must be a whole number from 1 to 1024, not 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const run_result run = zovik(c.args);
    // Status 2 stands for a command line that is refused, as distinct from the 1 expected further
    // down when one of several files cannot be opened.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // Several cases name x.wav after encode, so an x.zk7 here would mean that a refused command line
  // had still encoded it.
  EXPECT_FALSE(exists("x.zk7"));
}

TEST_F(command_test, HelpShowsTheHelpOfTheCommandOrOfOneCommand) {
  const run_result general = zovik({"help"});
  EXPECT_EQ(general.status, 0);
  EXPECT_EQ(general.out, zovik({"--help"}).out);
  for (const char* command : {"encode", "decode", "info", "test"}) {
    const run_result one = zovik({"help", command});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, zovik({command, "--help"}).out);
    // The comparison above would also hold if both forms printed the same wrong text; the usage
    // line ties the help to its command.
    EXPECT_NE(one.out.find(std::string("Usage: zovik ") + command), std::string::npos) << one.out;
  }
}

// An 18-byte header declaring `samples` at `rate` in windows of 256.
bytes header_only(std::uint16_t rate, std::uint32_t samples) {
  // Six signature bytes and two zeros put the rate at offset 8, the sample count at 10 and the
  // window at 14.
  bytes header = {'K', 'V', 'T', 'z', 'k', '7', 0, 0};
  // Low byte first: 8000 is 0x1F40 and goes in as 0x40, 0x1F.
  for (int i = 0; i < 2; ++i) header.push_back(static_cast<std::uint8_t>(rate >> (8 * i)));
  for (int i = 0; i < 4; ++i) header.push_back(static_cast<std::uint8_t>(samples >> (8 * i)));
  // The window is low byte first too, 0 + 1 * 256 = 256, and two zeros fill the header to 18
  // bytes.
  header.insert(header.end(), {0, 1, 0, 0});
  return header;
}

// The label with its four spaces is 13 characters long, so the value starts at `at + 13` and runs
// to the end of the line. Without the label the result is empty, which matches no expected
// duration.
std::string shown_duration(const std::string& info) {
  const std::size_t at = info.find("duration:    ");
  return at == std::string::npos ? "" : info.substr(at + 13, info.find('\n', at) - at - 13);
}

// Durations in h:mm:ss.mmm, the milliseconds rounded halves up.
TEST_F(command_test, InfoShowsDurationsAsHoursMinutesSecondsAndMilliseconds) {
  // The largest count checks that milliseconds are not worked out in 32 bits: 4294967295 / 44100
  // is 97391.5486 s, which is 27 h (97200 s), 3 min and 11.549 s. Rate 0 has no duration, as it
  // would mean dividing by zero.
  const struct {
    std::uint16_t rate;
    std::uint32_t samples;
    std::string duration;
  } cases[] = {
      {8000, 1000, "0:00:00.125"},
      {3, 2, "0:00:00.667"},         // 666.67 ms
      {2000, 1, "0:00:00.001"},      // 0.5 ms, a half
      {8000, 28800000, "1:00:00.000"},
      {44100, 4294967295u, "27:03:11.549"},  // 97,391,548.6 ms
      {0, 100, "unknown (rate 0)"},
  };
  for (const auto& c : cases) {
    put("h.zk7", header_only(c.rate, c.samples));
    EXPECT_EQ(shown_duration(zovik({"info", "h.zk7"}).out), c.duration) << c.rate << " " << c.samples;
  }
}

// 1000 samples at 8000 Hz in windows of 100, cut to half its bytes: the bit
// rate is its bytes over the blocks it holds whole, as for the whole file,
// not over the length it declares.
class info_test : public command_test {
 protected:
  void SetUp() override {
    whole_ = zovik402_encode(pcm_wave(test_signal(1000), 8000, 1, 16), 100);
    cut_ = bytes(whole_.begin(), whole_.begin() + static_cast<std::ptrdiff_t>(whole_.size() / 2));
    put("whole.zk7", whole_);
    put("cut.zk7", cut_);
    // Sets cut_blocks_ to the number of whole blocks in the cut stream, which cut_rate() and the
    // tests rely on.
    ASSERT_EQ(zovik_check(cut_.data(), cut_.size(), &cut_blocks_), ZOVIK_ENDS_EARLY);
    // The block count is a divisor below, so it must not be zero; a failed assertion here keeps
    // the test body from running.
    ASSERT_GT(cut_blocks_, 0u);
  }
  // Bits per second without the 18-byte header; 1000 samples at 8000 Hz last 0.125 s. A stream of
  // 268 bytes would give 250 * 8 / 0.125 = 16000.
  double whole_rate() const { return (whole_.size() - 18) * 8 / 0.125; }
  // The time is that of the whole blocks only: 5 blocks of 100 samples would last 0.0625 s. Bytes
  // of a block cut in two still count in the size, so the rate can come out a little above that of
  // the whole blocks alone.
  double cut_rate() const { return (cut_.size() - 18) * 8 / (cut_blocks_ * 100 / 8000.0); }
  bytes whole_;
  bytes cut_;
  std::uint64_t cut_blocks_ = 0;
};

TEST_F(info_test, TheBitRateOfACutStreamIsThatOfTheBlocksItHolds) {
  const std::string out = zovik({"info", "cut.zk7"}).out;
  char expected[64];
  // Formatted with one decimal in kbit/s, as info prints it, since the text is searched for as a
  // complete line.
  std::snprintf(expected, sizeof expected, "  bit rate:    %.1f kbit/s\n", cut_rate() / 1000);
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  // Within a block's bits of the whole stream's rate.
  EXPECT_NEAR(cut_rate(), whole_rate(), whole_rate() / cut_blocks_);
}

TEST_F(info_test, JsonGivesOneObjectPerFileOnALineOfItsOwn) {
  // The missing file comes last and must cost only its own result: the other two are still
  // reported, while the status becomes 1 and the message also goes to standard error.
  const run_result run = zovik({"info", "--json", "whole.zk7", "cut.zk7", "missing.zk7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zovik: missing.zk7: cannot open: No such file or directory\n");
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> objects;
  // An object spread over several lines, or other text among them, makes parse throw and fails the
  // test.
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  // Must stop the test on a wrong count, because objects[0] to objects[2] are indexed below.
  ASSERT_EQ(objects.size(), 3u) << run.out;
  const struct {
    std::string file;
    bool complete;
    std::uint64_t blocks;
    std::size_t bytes;
    double bit_rate;
  } expected[] = {{"whole.zk7", true, 10, whole_.size(), whole_rate()},
                  {"cut.zk7", false, cut_blocks_, cut_.size(), cut_rate()}};
  // The cut stream keeps its header, so rate, samples, duration, window and declared_blocks (1000
  // / 100 = 10) are the same for both; complete, blocks, bytes and bit_rate tell them apart.
  for (std::size_t i = 0; i < 2; ++i) {
    const nlohmann::json& object = objects[i];
    EXPECT_EQ(object["file"], expected[i].file);
    EXPECT_EQ(object["rate"], 8000);
    EXPECT_EQ(object["samples"], 1000);
    EXPECT_DOUBLE_EQ(object["duration"].get<double>(), 0.125);
    EXPECT_EQ(object["window"], 100);
    EXPECT_EQ(object["complete"], expected[i].complete);
    EXPECT_EQ(object["blocks"], expected[i].blocks);
    EXPECT_EQ(object["declared_blocks"], 10);
    EXPECT_EQ(object["bytes"], expected[i].bytes);
    // Here the rate is in bit/s and not rounded to a decimal as in the text form, so only
    // floating-point error is allowed for.
    EXPECT_NEAR(object["bit_rate"].get<double>(), expected[i].bit_rate, 1e-6);
  }
  // Compares the whole object, so a file that cannot be opened must carry no stream fields beside
  // its name and error.
  EXPECT_EQ(objects[2], nlohmann::json({{"file", "missing.zk7"}, {"error", "cannot open: No such file or directory"}}));
}

}  // namespace
}  // namespace zovik::testing
