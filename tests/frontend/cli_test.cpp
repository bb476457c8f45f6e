// The built programs, run end to end: the text on each stream, the exit
// status and which files get created or emptied.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/expected_texts.h"
#include "support/test_support.h"

namespace zovik {
namespace {

namespace fs = std::filesystem;
using testing::bytes;

const std::string& usage = testing::expected_usage;

std::string banner_of(const std::string& program) { return testing::expected_banner(program); }

// A canonical 44-byte header of an 8-bit mono file at 8000 Hz with no
// samples, written out field by field.
bytes empty_wave() {
  // The first size is 44 - 8 = 36, the bytes after that field. 0x40, 0x1f is 8000 with the low
  // byte first; it appears as the sample rate and again as bytes per second, because a mono 8-bit
  // frame is one byte. The data length at the end is 0.
  return {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
          0x40, 0x1f, 0, 0, 0x40, 0x1f, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
}

// Runs one program, named by the test parameter, inside a temporary directory. The file names in
// the argument lists are relative to that directory, and the tests look for results there through
// dir.
class Cli : public ::testing::TestWithParam<std::string> {
 protected:
  testing::run_result run(const std::vector<std::string>& args) {
    return testing::run_program(testing::program_path(GetParam()), args, dir.path());
  }
  std::string banner() const { return banner_of(GetParam()); }
  void put(const std::string& name, const bytes& content) { testing::write_file(dir / name, content); }
  testing::temp_dir dir;
};

// Help is chosen either by too few arguments or by a first letter h in either case, whatever
// follows it. It leaves standard error empty, yet the status is 1, the same as for a refusal.
TEST_P(Cli, HelpGoesToStandardOutputWithStatusOne) {
  const std::vector<std::vector<std::string>> asking_for_help = {
      {},
      {"e", "in"},  // fewer than three arguments
      {"e", "-ws100"},
      {"h", "a", "b"},
      {"Help", "a", "b"},
      {"H", "a", "b"},
  };
  for (const auto& args : asking_for_help) {
    const testing::run_result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner() + usage);
    EXPECT_EQ(result.err, "");
  }
}

// "ed" and "de" are refused although each begins with a valid letter. The usage text goes to
// standard error here, while the banner stays on standard output.
TEST_P(Cli, ModeLetterOutsideEBlankDIsRefused) {
  for (const std::string letter : {"x", "ed", "de", "f"}) {
    const testing::run_result result = run({letter, "a", "b"});
    EXPECT_EQ(result.status, 1) << letter;
    EXPECT_EQ(result.out, banner());
    EXPECT_EQ(result.err, "Bad parameter  - type ZOVIK h for help.\n" + usage);
  }
  EXPECT_FALSE(fs::exists(dir / "b.zk7"));
}

TEST_P(Cli, MissingFileNamesAreRefused) {
  // Four arguments are enough to get past the help rule, but two are options, which leaves "in" as
  // the sole file name after the mode.
  const testing::run_result result = run({"e", "-ws100", "-x", "in"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, banner());
  EXPECT_EQ(result.err, "No input/output files given.\n" + usage);
}

// The extension is added before the file is opened, so the message shows song.wav for "song". The
// absent out.zk7 shows that a failed input stops the run before the output is created.
TEST_P(Cli, MissingInputIsReportedWithItsExtendedNameAndNoOutputIsCreated) {
  const testing::run_result result = run({"e", "song", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, banner());
  EXPECT_EQ(result.err, "Error opening input file: song.wav\n");
  EXPECT_FALSE(fs::exists(dir / "out.zk7"));
}

// On Linux fopen can open a directory for reading and the error comes with the first read, so the
// input half pins that the program reports it as an opening error. The second run has a good
// input, which leaves the output directory as the cause.
TEST_P(Cli, DirectoriesCannotBeOpenedAsFiles) {
  put("in.wav", empty_wave());
  fs::create_directory(dir / "folder.wav");
  fs::create_directory(dir / "folder.zk7");
  testing::run_result result = run({"e", "folder.wav", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error opening input file: folder.wav\n");
  EXPECT_FALSE(fs::exists(dir / "out.zk7"));

  result = run({"e", "in", "folder"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error opening output file: folder.zk7\n");
}

TEST_P(Cli, InputNamedAsOutputIsLeftUntouched) {
  put("in.wav", empty_wave());
  // link.zk7 has a different name but leads to in.wav. Comparing names would miss it, and opening
  // it for writing would empty the input.
  fs::create_symlink("in.wav", dir / "link.zk7");
  for (const std::string output : {"in.wav", "link"}) {
    const testing::run_result result = run({"e", "in", output});
    EXPECT_EQ(result.status, 1) << output;
    EXPECT_EQ(result.out, banner());
    EXPECT_EQ(result.err, "Error: input and output are the same file: in.wav\n");
    EXPECT_EQ(testing::read_file(dir / "in.wav"), empty_wave());
  }
}

// Capital mode letters work like small ones. The steps build on each other: the first run makes
// out.zk7, which the decoding run at the end finds under the name "out".
TEST_P(Cli, DefaultExtensionsFollowTheMode) {
  put("song.wav", empty_wave());
  const testing::run_result encoded = run({"E", "song", "out"});
  EXPECT_TRUE(fs::exists(dir / "out.zk7"));
  EXPECT_EQ(encoded.out.substr(0, banner().size()), banner());
  EXPECT_NE(encoded.out.find("Compressing .wav to .zk7...\n"), std::string::npos);

  fs::create_directory(dir / "dir.x");
  put("dir.x/track.wav", empty_wave());
  // The dot in dir.x belongs to the directory, so the input still gets .wav, while out.dat has its
  // own extension and keeps it.
  run({"e", "dir.x/track", "out.dat"});
  EXPECT_TRUE(fs::exists(dir / "out.dat"));

  const testing::run_result decoded = run({"D", "out", "song"});
  EXPECT_NE(decoded.out.find("Decompressing .zk7 to .wav...\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "song.wav"));
}

TEST_P(Cli, LongFileNamesAreUsedWhole) {
  // With its extension the input name has 204 characters, within the usual limit of 255 for one
  // file name. The check on the first 80 characters of the output name would catch a shortened
  // one.
  const std::string stem(200, 'n');
  put(stem + ".wav", empty_wave());
  const std::string out_stem(150, 'o');
  const testing::run_result result = run({"e", stem, out_stem});
  EXPECT_TRUE(fs::exists(dir / (out_stem + ".zk7")));
  EXPECT_FALSE(fs::exists(dir / out_stem.substr(0, 80)));

  const testing::run_result missing = run({"e", stem + "x", out_stem});
  EXPECT_EQ(missing.err, "Error opening input file: " + stem + "x.wav\n");
}

struct announcement_case {
  std::vector<std::string> args;
  const char* announced;  // the "Assuming DCT window size" line
  int range_messages;
};

// The option may stand before, between or after the file names. A bare -ws is unreadable and gives
// 0, which is out of range: one message, then 136. The announced number is right-aligned in five
// columns, hence two blanks before 256 and four before 1.
TEST_P(Cli, WindowSizeIsSettledAndAnnounced) {
  put("in.wav", empty_wave());
  const announcement_case cases[] = {
      {{"e", "in", "out"}, "Assuming DCT window size =  256\n", 0},
      {{"e", "-ws100", "in", "out"}, "Assuming DCT window size =  100\n", 0},
      {{"e", "in", "-ws64", "out"}, "Assuming DCT window size =   64\n", 0},
      {{"e", "in", "out", "-ws1"}, "Assuming DCT window size =    1\n", 0},
      {{"e", "-ws256.9", "in", "out"}, "Assuming DCT window size =  256\n", 0},
      {{"e", "-ws300", "in", "out"}, "Assuming DCT window size =   64\n", 1},
      {{"e", "-ws1000", "in", "out"}, "Assuming DCT window size =   64\n", 2},
      {{"e", "-ws", "in", "out"}, "Assuming DCT window size =  136\n", 1},
      {{"e", "-ws512", "in", "out"}, "Assuming DCT window size =  136\n", 0},
      {{"e", " d", "in", "out"}, "Assuming DCT window size =  256\n", 0},  // blank-d encodes
  };
  for (const announcement_case& c : cases) {
    std::vector<std::string> args = c.args;
    // The row carries an "e" in front so that " d" sits at index 1 like the other rows' second
    // argument. Dropping the "e" makes " d" the mode itself.
    if (args[1] == " d") args.erase(args.begin());
    const testing::run_result result = run(args);
    std::string messages;
    for (int i = 0; i < c.range_messages; ++i) messages += "K out of range 1..256\n";
    EXPECT_EQ(result.status, 0) << args[1];
    EXPECT_EQ(result.err, messages) << args[1];
    const std::string expected_start = banner() + c.announced + "Compressing .wav to .zk7...\n";
    // The start and the last six characters ("Done!" and its newline) are pinned; what is printed
    // between them is left open.
    EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start) << args[1];
    EXPECT_EQ(result.out.substr(result.out.size() - 6), "Done!\n");
  }
}

TEST_P(Cli, DecodingWithExtraArgumentsWarnsAndGoesOn) {
  put("in.wav", empty_wave());
  ASSERT_EQ(run({"e", "in", "clip"}).status, 0);
  // The surplus argument is an option, so it costs a warning and the status stays 0. A third file
  // name would be refused instead.
  const testing::run_result result = run({"d", "clip", "out", "-ws100"});
  EXPECT_EQ(result.err, "Bad number of parameters.\n");
  const std::string expected_start = banner() + "Decompressing .zk7 to .wav...\n";
  EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(result.out.substr(result.out.size() - 6), "Done!\n");
  EXPECT_EQ(result.status, 0);
}

TEST_P(Cli, ExistingOutputSurvivesARefusedInput) {
  put("bad.wav", bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
  // The old output is 100 known bytes, so emptying or overwriting it before the input is accepted
  // would show. The file list at the end also shows that no extra file is left behind.
  put("out.zk7", bytes(100, 0x55));
  const testing::run_result result = run({"e", "bad", "out"});
  EXPECT_EQ(result.status, 1);  // the encoder refused the input
  EXPECT_EQ(testing::read_file(dir / "out.zk7"), bytes(100, 0x55));
  EXPECT_EQ(testing::files_in(dir.path()), (std::set<std::string>{"bad.wav", "out.zk7"}));
}

// A shell pattern that matches three files gives three names: the second
// would be overwritten and the third ignored, so nothing is opened at all.
TEST_P(Cli, AThirdFileNameIsRefusedBeforeAnythingIsOpened) {
  for (const char* name : {"a.wav", "b.wav", "c.wav", "a.zk7", "b.zk7", "c.zk7"}) put(name, bytes(20, 'x'));
  // In the last case -ws64 and -x do not count as names, but a, b and c make three, even with
  // options between them.
  const std::vector<std::vector<std::string>> cases = {
      {"e", "a.wav", "b.wav", "c.wav"}, {"d", "a.zk7", "b.zk7", "c.zk7"}, {"e", "-ws64", "a", "b", "-x", "c"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const testing::run_result result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner());
    EXPECT_EQ(result.err, "Too many file names given.\n" + std::string(usage));
    for (const char* name : {"a.wav", "b.wav", "c.wav", "a.zk7", "b.zk7", "c.zk7"})
      EXPECT_EQ(testing::read_file(dir / name), bytes(20, 'x')) << name;
    EXPECT_EQ(testing::files_in(dir.path()).size(), 6u);
  }
}

// Each Cli test runs once per program, so both must give the same texts, statuses and files; the
// banner is looked up by program name.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, Cli, ::testing::Values("zovik401", "zovik402"));

}  // namespace
}  // namespace zovik
