// Many files at once, outputs that exist already, the command line's
// refusals, and outputs that appear only when a conversion succeeds.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "command_fixture.h"

namespace zovik::testing {
namespace {

bytes tone_file(std::size_t frames, std::uint32_t rate = 8000) { return pcm_wave(test_signal(frames), rate, 1, 16); }

TEST_F(command_test, ThreeFilesWithOneBadGiveTwoOutputsAndStatusOne) {
  put("a.wav", tone_file(3000));
  put("b.wav", bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't'});
  put("c.wav", tone_file(4000, 11025));
  const run_result run = zovik({"encode", "-q", "a.wav", "b.wav", "c.wav"});
  EXPECT_EQ(run.status, 1);
  // The run ends with a count of what became of the three.
  EXPECT_EQ(run.err, "zovik: b.wav: the WAVE file has no fmt chunk\nzovik: 3 files: 2 encoded, 1 failed\n");
  EXPECT_EQ(get("a.zk7"), zovik402_encode(tone_file(3000), 256));
  EXPECT_EQ(get("c.zk7"), zovik402_encode(tone_file(4000, 11025), 256));
  EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"a.wav", "b.wav", "c.wav", "a.zk7", "c.zk7"}));
}

TEST_F(command_test, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  const run_result run = zovik({"decode", "-q", "missing.zk7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zovik: missing.zk7: cannot open: No such file or directory\n");
}

TEST_F(command_test, AnExistingOutputIsRefusedWithoutForceAndReplacedWithIt) {
  put("a.wav", tone_file(2000));
  const bytes old_content{'o', 'l', 'd'};
  put("a.zk7", old_content);
  const run_result refused = zovik({"encode", "-q", "a.wav"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "zovik: a.zk7: exists already (-f overwrites it)\n");
  EXPECT_EQ(get("a.zk7"), old_content);
  const run_result forced = zovik({"encode", "-q", "-f", "a.wav"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(get("a.zk7"), zovik402_encode(tone_file(2000), 256));
  // Through a symbolic link the file it leads to is the one refused or
  // replaced: -f decides only that, and the link stays.
  std::filesystem::create_directory(dir() / "store");
  put("store/b.zk7", old_content);
  std::filesystem::create_symlink("store/b.zk7", dir() / "b.zk7");
  const run_result refused_link = zovik({"encode", "-q", "-o", "b.zk7", "a.wav"});
  EXPECT_EQ(refused_link.status, 1);
  EXPECT_EQ(refused_link.err, "zovik: b.zk7: exists already (-f overwrites it)\n");
  EXPECT_EQ(get("store/b.zk7"), old_content);
  const run_result forced_link = zovik({"encode", "-q", "-f", "-o", "b.zk7", "a.wav"});
  EXPECT_EQ(forced_link.status, 0) << forced_link.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir() / "b.zk7"));
  EXPECT_EQ(get("store/b.zk7"), zovik402_encode(tone_file(2000), 256));
  EXPECT_EQ(files_in(dir() / "store"), std::set<std::string>{"b.zk7"});
  EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"a.wav", "a.zk7", "b.zk7", "store"}));
}

// A write that fails is reported under the output's name, whether the
// output is written directly (standard output, a device behind a link)
// or not, and nothing is left behind.
TEST_F(command_test, AFailedWriteIsReportedUnderTheOutputsName) {
  put("a.wav", tone_file(2000));
  ASSERT_EQ(zovik({"encode", "-q", "a.wav"}).status, 0);
  std::filesystem::create_symlink("/dev/full", dir() / "full.wav");
  const run_result piped = shell("$ZOVIK decode -q -o - a.zk7 >/dev/full");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "zovik: standard output: write failed: No space left on device\n");
  const run_result linked = zovik({"decode", "-q", "-f", "-o", "full.wav", "a.zk7"});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "zovik: full.wav: write failed: No space left on device\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir() / "full.wav"));
  EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"a.wav", "a.zk7", "full.wav"}));
}

TEST_F(command_test, OutputsGoWhereTheOptionsSay) {
  std::filesystem::create_directory(dir() / "in");
  std::filesystem::create_directory(dir() / "out");
  put("in/take.one.wav", tone_file(1000));
  put("in/noext", tone_file(1200));
  ASSERT_EQ(zovik({"encode", "-q", "-d", "out", "in/take.one.wav", "in/noext"}).status, 0);
  EXPECT_EQ(files_in(dir() / "out"), (std::set<std::string>{"take.one.zk7", "noext.zk7"}));
  ASSERT_EQ(zovik({"decode", "-q", "-o", "back.wav", "out/noext.zk7"}).status, 0);
  EXPECT_EQ(get("back.wav"), zovik402_decode(get("out/noext.zk7")));
  ASSERT_EQ(zovik({"decode", "-q", "out/take.one.zk7"}).status, 0);
  EXPECT_TRUE(exists("out/take.one.wav"));
}

TEST_F(command_test, ParallelJobsWriteWhatOneJobWrites) {
  const auto frames = [](int i) { return 2000 + 700 * static_cast<std::size_t>(i); };
  std::vector<std::string> encode_args = {"encode", "-q", "-j", "4", "-w", "128"};
  std::vector<std::string> decode_args = {"decode", "-q", "-j", "3"};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "f" + std::to_string(i);
    put(name + ".wav", tone_file(frames(i)));
    encode_args.push_back(name + ".wav");
    decode_args.push_back(name + ".zk7");
  }
  const run_result encoded = zovik(encode_args);
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  for (int i = 0; i < 8; ++i) std::filesystem::remove(dir() / ("f" + std::to_string(i) + ".wav"));
  const run_result decoded = zovik(decode_args);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "f" + std::to_string(i);
    const bytes expected = zovik402_encode(tone_file(frames(i)), 128);
    EXPECT_EQ(get(name + ".zk7"), expected) << name;
    EXPECT_EQ(get(name + ".wav"), zovik402_decode(expected)) << name;
  }
}

// One file on several threads, alone or beside others, in jobs enough to
// keep every thread busy: the bytes are zovik402's whatever the count.
TEST_F(command_test, ParallelThreadsInsideOneFileWriteZovik402sBytes) {
  const bytes wave = pcm_wave(test_signal(300000), 22050, 1, 16);
  put("long.wav", wave);
  put("short.wav", tone_file(5000));
  for (const unsigned window : {256u, 255u}) {
    const bytes expected = zovik402_encode(wave, window);
    const bytes expected_wave = zovik402_decode(expected);
    for (const char* threads : {"1", "2", "3", "8"}) {
      SCOPED_TRACE(std::string("-T ") + threads + ", window " + std::to_string(window));
      const std::string w = std::to_string(window);
      ASSERT_EQ(zovik({"encode", "-q", "-f", "-T", threads, "-j", "2", "-w", w, "long.wav", "short.wav"}).status, 0);
      EXPECT_EQ(get("long.zk7"), expected);
      EXPECT_EQ(get("short.zk7"), zovik402_encode(tone_file(5000), window));
      ASSERT_EQ(zovik({"decode", "-q", "-f", "-T", threads, "-o", "back.wav", "long.zk7"}).status, 0);
      EXPECT_EQ(get("back.wav"), expected_wave);
    }
  }
  for (const char* refused : {"0", "17", "x"})
    EXPECT_EQ(zovik({"decode", "-q", "-f", "-T", refused, "long.zk7"}).status, 2) << refused;
}

// Threads share the reporter and libsndfile: failures are each reported
// once, whole, and the FLAC files read on several threads at once encode
// as their WAVE sources do.
TEST_F(command_test, ParallelJobsReportEveryFailureAndReadOtherFormatsAtOnce) {
  std::vector<std::string> args = {"encode", "-q", "-j", "6"};
  std::set<std::string> expected_files;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "s" + std::to_string(i);
    put(name + ".wav", tone_file(3000 + 500 * static_cast<std::size_t>(i)));
    ASSERT_EQ(shell("flac -s --delete-input-file " + name + ".wav").status, 0);
    args.push_back(name + ".flac");
    expected_files.insert({name + ".flac", name + ".zk7"});
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "bad" + std::to_string(i) + ".wav";
    put(name, bytes(100, static_cast<std::uint8_t>(i)));
    args.push_back(name);
    expected_files.insert(name);
  }
  const run_result run = zovik(args);
  EXPECT_EQ(run.status, 1);
  for (int i = 0; i < 3; ++i) {
    const std::string line = "zovik: bad" + std::to_string(i) + ".wav: not a sound file that can be read";
    const std::size_t at = run.err.find(line);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err;
  }
  // One line for each bad file, and the summary after them all.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;
  EXPECT_TRUE(run.err.ends_with("\nzovik: 7 files: 4 encoded, 3 failed\n")) << run.err;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(get("s" + std::to_string(i) + ".zk7"), zovik402_encode(tone_file(3000 + 500 * static_cast<std::size_t>(i)), 256));
  EXPECT_EQ(files_in(dir().path()), expected_files);
}

TEST_F(command_test, HelpAndVersionSucceedAndBadCommandLinesAreRefused) {
  const run_result help = zovik({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("encode"), std::string::npos);
  EXPECT_EQ(zovik({"encode", "--help"}).status, 0);
  const run_result version = zovik({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("4.3.0"), std::string::npos);

  put("a.wav", tone_file(500));
  put("b.wav", tone_file(500));
  struct refusal {
    std::vector<std::string> args;
    const char* why;
  };
  const refusal refusals[] = {
      {{"encode", "-w", "0", "a.wav"}, "window 0"},
      {{"encode", "-w", "257", "a.wav"}, "window 257"},
      {{"encode", "-w", "64x", "a.wav"}, "window not a number"},
      {{"encode", "-w", "0x10", "a.wav"}, "window in hexadecimal"},
      {{"encode", "-w", " 16", "a.wav"}, "window with a space"},
      {{"encode", "-j", "0", "a.wav"}, "no jobs"},
      {{"encode", "--rate", "70000", "a.wav"}, "rate beyond 16 bits"},
      {{"encode", "--lambda", "-1", "a.wav"}, "negative lambda"},
      {{"encode", "--lambda", "1e2", "a.wav"}, "lambda in exponent form"},
      {{"encode", "--lambda", "3.", "a.wav"}, "lambda without its fraction"},
      {{"encode", "--lambda", "1001", "a.wav"}, "lambda beyond 1000"},
      {{"encode", "--quality", "10.5", "a.wav"}, "quality beyond 10"},
      {{"encode", "--bitrate", "0", "a.wav"}, "no bit rate"},
      {{"encode", "--quality", "3", "--bitrate", "8", "a.wav"}, "--quality and --bitrate"},
      {{"encode", "--lambda", "4", "--quality", "5", "a.wav"}, "--lambda and --quality"},
      {{"encode", "--best", "--tune", "loud", "a.wav"}, "no such tuning"},
      {{"encode", "--tune", "snr", "a.wav"}, "a tuning without the tuned encoder"},
      {{"encode", "-o", "x.zk7", "a.wav", "b.wav"}, "-o with two inputs"},
      {{"encode", "-", "-"}, "standard input twice"},
      {{"encode", "a.wav", "./a.flac"}, "two inputs for one output"},
      {{"decode", "-d", ".", "x/a.zk7", "a.zk7"}, "two inputs for one output in the folder"},
      {{"encode"}, "no file"},
      {{"squash", "a.wav"}, "no such subcommand"},
      {{}, "no subcommand"},
  };
  for (const refusal& r : refusals) {
    const run_result run = zovik(r.args);
    EXPECT_EQ(run.status, 2) << r.why;
    EXPECT_FALSE(run.err.empty()) << r.why;
  }
  EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"a.wav", "b.wav"}));
}

// --best, --lambda, --quality and --bitrate write the tuned encoder's
// streams: zovik402 decodes them to every sample, the default window size
// is chosen unless -w fixes it, a larger lambda gives a smaller file, a
// quality level is its lambda, and --tune picks what counts as error.
TEST_F(command_test, TunedEncodingWritesStreamsTheHistoricalDecoderReads) {
  const bytes wave = tone_file(20000);
  put("a.wav", wave);
  struct tuned_case {
    std::vector<std::string> options;
    const char* output;
  };
  const tuned_case cases[] = {
      {{"--best"}, "best.zk7"},
      {{"--best", "-w", "100"}, "w100.zk7"},
      {{"--lambda", "0.5"}, "fine.zk7"},
      {{"--lambda", "40"}, "coarse.zk7"},
      {{"--quality", "5"}, "quality5.zk7"},
      {{"--lambda", "4"}, "lambda4.zk7"},
      {{"--bitrate", "12"}, "rate12.zk7"},
      {{"--best", "--tune", "snr"}, "snr.zk7"},
      {{"--best", "--tune", "perceptual"}, "perceptual.zk7"},
  };
  for (const tuned_case& c : cases) {
    std::vector<std::string> args = {"encode", "-q", "-o", c.output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("a.wav");
    ASSERT_EQ(zovik(args).status, 0) << c.output;
    const bytes stream = get(c.output);
    EXPECT_EQ(wave_samples(zovik402_decode(stream)).size(), 20000u) << c.output;
  }
  const bytes w100 = get("w100.zk7");
  EXPECT_EQ(w100[14] | w100[15] << 8, 100);
  EXPECT_LT(get("coarse.zk7").size(), get("fine.zk7").size());
  // Level 5 is lambda 4 x 2^0.
  EXPECT_EQ(get("quality5.zk7"), get("lambda4.zk7"));
  // The perceptual tuning is the default, and the other one counts errors
  // otherwise.
  EXPECT_EQ(get("perceptual.zk7"), get("best.zk7"));
  EXPECT_NE(get("snr.zk7"), get("best.zk7"));
}

// --bitrate on a file, which can be read again, meets the rate by coding
// it whole a few times, even where the sound fades to silence (20 s at
// 8000 Hz, the last 12 fading); from a pipe it is coded once as it comes.
// The rate asked is 70% of what the historical encoder spends, which a
// lambda in reach meets.
TEST_F(command_test, BitRateIsMetOnAFileThatFadesOut) {
  std::vector<int> signal = test_signal(160000);
  for (std::size_t i = 64000; i < signal.size(); ++i)
    signal[i] = static_cast<int>(signal[i] * (1 - static_cast<double>(i - 64000) / 96000));
  const bytes wave = pcm_wave(signal, 8000, 1, 16);
  put("a.wav", wave);
  const double historical_kbps = static_cast<double>(zovik402_encode(wave, 256).size()) * 8 / 20 / 1000;
  char asked[32];
  std::snprintf(asked, sizeof asked, "%.3f", 0.7 * historical_kbps);
  ASSERT_EQ(zovik({"encode", "-q", "--bitrate", asked, "-o", "file.zk7", "a.wav"}).status, 0);
  EXPECT_NEAR(static_cast<double>(get("file.zk7").size()) * 8 / 20 / 1000 / std::atof(asked), 1.0, 0.02);
  EXPECT_EQ(wave_samples(zovik402_decode(get("file.zk7"))).size(), 160000u);
  ASSERT_EQ(shell("cat a.wav | \"$ZOVIK\" encode -q --bitrate " + std::string(asked) + " -o pipe.zk7 -").status, 0);
  EXPECT_EQ(wave_samples(zovik402_decode(get("pipe.zk7"))).size(), 160000u);
}

TEST_F(command_test, AFailedOrInterruptedConversionLeavesNoOutput) {
  // Cut in the middle of the fmt chunk: refused after the output could
  // have been started.
  bytes cut = tone_file(100);
  cut.resize(30);
  put("cut.wav", cut);
  EXPECT_EQ(zovik({"encode", "-q", "cut.wav"}).status, 1);
  // A WAVE stream of unknown length that stops coming: the conversion is
  // ended by SIGTERM while its temporary output is open.
  wave_layout streamed;
  streamed.data = little_endian(std::vector<std::int64_t>(3000, 1000), 2);
  streamed.data_length = 0xFFFFFFFFu;
  put("streamed.wav", wave_file(streamed));
  const run_result killed = shell(
      "mkfifo slow.wav; (cat streamed.wav; exec sleep 60) >slow.wav & feeder=$!; "
      "$ZOVIK encode -q -o held.zk7 - <slow.wav & pid=$!; "
      "tries=0; while ! ls -a | grep -q '^[.]held[.]zk7[.]zovik' && [ $tries -lt 600 ]; do "
      "tries=$((tries + 1)); sleep 0.05; done; "
      "kill -TERM $pid; wait $pid; echo $?; kill $feeder");
  EXPECT_EQ(killed.out, std::to_string(128 + SIGTERM) + "\n");
  EXPECT_EQ(files_in(dir().path()), (std::set<std::string>{"cut.wav", "slow.wav", "streamed.wav"}));
}

// Progress lines go to standard error only on a terminal: `script` gives
// the command one. Elsewhere standard error stays empty (every test above
// that compares it whole shows that).
TEST_F(command_test, ProgressLinesShowOnATerminalUnlessQuiet) {
  put("talk.wav", tone_file(80000));
  const run_result shown = shell("script -qec \"$ZOVIK encode talk.wav\" /dev/null");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("talk.wav: done, 10.0 s of sound"), std::string::npos) << shown.out;
  const run_result quiet = shell("script -qec \"$ZOVIK encode -q -f talk.wav\" /dev/null");
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(get("talk.zk7"), zovik402_encode(tone_file(80000), 256));
}

}  // namespace
}  // namespace zovik::testing
