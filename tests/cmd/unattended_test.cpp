// Batches that run unattended: re-runs that convert only what is missing,
// inputs from lists and directory trees, output directories made as
// needed, and a JSON line per file that an interrupted run leaves whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "command_fixture.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

bytes tone(std::size_t frames, std::uint32_t rate = 8000) { return pcm_wave(test_signal(frames), rate, 1, 16); }

// Each line parsed on its own, keys in the order written.
std::vector<nlohmann::ordered_json> report_lines(const bytes& report) {
  std::vector<nlohmann::ordered_json> lines;
  std::istringstream in(std::string(report.begin(), report.end()));
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
  return lines;
}

TEST_F(command_test, SkipExistingConvertsOnlyWhatIsMissing) {
  put("a.wav", tone(3000));
  put("b.wav", tone(4000));
  ASSERT_EQ(zovik({"encode", "-q", "-d", "out", "a.wav", "b.wav"}).status, 0);
  std::filesystem::remove(dir() / "out/a.zk7");

  // Not a stream at all: a skipped output is not read, let alone replaced.
  put("out/b.zk7", {1, 2, 3});
  const run_result rerun = zovik({"encode", "-d", "out", "--skip-existing", "a.wav", "b.wav"});
  EXPECT_EQ(rerun.status, 0);
  EXPECT_EQ(rerun.err, "zovik: 2 files: 1 encoded, 1 skipped\n");
  EXPECT_EQ(get("out/a.zk7"), zovik402_encode(tone(3000), 256));
  EXPECT_EQ(get("out/b.zk7"), (bytes{1, 2, 3}));
  // A quiet re-run that finds everything done says nothing.
  const run_result done = zovik({"encode", "-q", "-d", "out", "--skip-existing", "a.wav", "b.wav"});
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(zovik({"encode", "-q", "-f", "--skip-existing", "a.wav"}).status, 2);
}

TEST_F(command_test, FilesFromTakesNewlineOrNulSeparatedListsAndStandardInput) {
  const std::vector<std::string> names = {"one.wav", "with space.wav", "new\nline.wav"};
  for (std::size_t i = 0; i < names.size(); ++i) put(names[i], tone(2000 + 1000 * i));
  put("lines", bytes{'o', 'n', 'e', '.', 'w', 'a', 'v', '\n', '\n'});
  const std::string nul_list = "with space.wav" + std::string(1, '\0') + "new\nline.wav" + std::string(1, '\0');
  put("nuls", bytes(nul_list.begin(), nul_list.end()));
  EXPECT_EQ(zovik({"encode", "-q", "-d", "a", "--files-from", "lines"}).status, 0);
  EXPECT_EQ(zovik({"encode", "-q", "-d", "b", "--files-from", "nuls", "-0"}).status, 0);
  EXPECT_EQ(shell("printf 'one.wav\\nwith space.wav\\n' | \"$ZOVIK\" encode -q -d c --files-from -").status, 0);
  EXPECT_EQ(files_in(dir() / "a"), (std::set<std::string>{"one.zk7"}));
  EXPECT_EQ(files_in(dir() / "b"), (std::set<std::string>{"with space.zk7", "new\nline.zk7"}));
  EXPECT_EQ(files_in(dir() / "c"), (std::set<std::string>{"one.zk7", "with space.zk7"}));
  EXPECT_EQ(get("b/new\nline.zk7"), zovik402_encode(tone(4000), 256));
  const run_result missing = zovik({"encode", "-q", "--files-from", "no-such-list"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zovik: no-such-list: cannot open: No such file or directory\n");
  // The list comes from standard input, which no input can then be.
  EXPECT_EQ(zovik({"encode", "-q", "--files-from", "-", "-"}).status, 2);
}

TEST_F(command_test, AWalkedTreeIsKeptUnderTheOutputDirectoryMadeForIt) {
  for (const char* folder : {"rec/day1", "rec/day2/deeper"}) std::filesystem::create_directories(dir() / folder);
  put("rec/top.wav", tone(2000));
  put("rec/day1/LOUD.WAV", tone(3000));
  put("rec/day1/take.flac.wav", tone(3500));
  put("rec/day2/deeper/late.wav", tone(4000));
  put("rec/day2/notes.txt", {'x'});
  put("rec/day2/old.zk7", zovik402_encode(tone(1000), 256));
  const run_result run = zovik({"encode", "-q", "-r", "-d", "new/out", "rec"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::pair<const char*, std::size_t> made[] = {{"new/out/top.zk7", 2000},
                                                      {"new/out/day1/LOUD.zk7", 3000},
                                                      {"new/out/day1/take.flac.zk7", 3500},
                                                      {"new/out/day2/deeper/late.zk7", 4000}};
  for (const auto& [name, frames] : made) EXPECT_EQ(get(name), zovik402_encode(tone(frames), 256)) << name;
  EXPECT_EQ(files_in(dir() / "new/out"), (std::set<std::string>{"top.zk7", "day1", "day2"}));
  EXPECT_EQ(files_in(dir() / "new/out/day2"), std::set<std::string>{"deeper"});
  // Decoding takes the .zk7 files of a tree, beside their inputs without -d.
  ASSERT_EQ(zovik({"decode", "-q", "-r", "new"}).status, 0);
  EXPECT_EQ(files_in(dir() / "new/out/day1"),
            (std::set<std::string>{"LOUD.zk7", "LOUD.wav", "take.flac.zk7", "take.flac.wav"}));
  // Without -r a directory is no input.
  EXPECT_EQ(zovik({"encode", "-q", "rec"}).status, 1);
}

TEST_F(command_test, AnOutputDirectoryThatCannotBeMadeIsReportedOnce) {
  put("blocker", {'x'});
  std::vector<std::string> args = {"encode", "-q", "-d", "blocker/out"};
  for (int i = 0; i < 5; ++i) {
    put("t" + std::to_string(i) + ".wav", tone(1000));
    args.push_back("t" + std::to_string(i) + ".wav");
  }
  const run_result run = zovik(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zovik: blocker/out: cannot create the directory: Not a directory\n"
            "zovik: 5 files: 0 encoded, 5 failed\n");
}

TEST_F(command_test, TheReportHasOneJsonLinePerFile) {
  put("a.wav", tone(3000));
  put("bad.wav", {'R', 'I', 'F', 'F'});
  put("b.wav", tone(5000, 16000));
  ASSERT_EQ(zovik({"encode", "-q", "b.wav"}).status, 0);
  const run_result run =
      zovik({"encode", "-q", "-j", "1", "--skip-existing", "--report", "r.jsonl", "a.wav", "bad.wav", "b.wav"});
  EXPECT_EQ(run.status, 1);
  const std::vector<nlohmann::ordered_json> lines = report_lines(get("r.jsonl"));
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::string> keys = {"input", "output",  "status",  "samples", "duration",
                                         "bytes", "seconds", "warning", "error"};
  for (const nlohmann::ordered_json& line : lines) {
    std::vector<std::string> found;
    for (const auto& item : line.items()) found.push_back(item.key());
    EXPECT_EQ(found, keys);
  }
  EXPECT_EQ(lines[0]["input"], "a.wav");
  EXPECT_EQ(lines[0]["output"], "a.zk7");
  EXPECT_EQ(lines[0]["status"], "encoded");
  EXPECT_EQ(lines[0]["samples"], 3000);
  EXPECT_EQ(lines[0]["duration"], 0.375);
  EXPECT_EQ(lines[0]["bytes"], get("a.zk7").size());
  EXPECT_TRUE(lines[0]["warning"].is_null());
  EXPECT_EQ(lines[1]["status"], "failed");
  EXPECT_TRUE(lines[1]["samples"].is_null());
  EXPECT_EQ(lines[1]["error"],
            run.err.substr(run.err.find(": ", 7) + 2, run.err.find('\n') - run.err.find(": ", 7) - 2));
  EXPECT_EQ(lines[2]["status"], "skipped");
  EXPECT_TRUE(lines[2]["bytes"].is_null());
  // A stream that ends early is decoded with its warning.
  bytes cut = get("a.zk7");
  put("cut.zk7", bytes(cut.begin(), cut.begin() + 18));
  ASSERT_EQ(zovik({"decode", "-q", "--report", "d.jsonl", "cut.zk7"}).status, 0);
  const std::vector<nlohmann::ordered_json> decoded = report_lines(get("d.jsonl"));
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0]["status"], "ended_early");
  EXPECT_EQ(decoded[0]["samples"], 3000);
  EXPECT_EQ(decoded[0]["bytes"], 44 + 3000);
  EXPECT_EQ(decoded[0]["warning"], "ends early: 0 of 12 blocks, 0.375 s of silence added");
}

// Jobs on several threads add to both records at once: each entry and line
// stays whole and each file has one.
TEST_F(command_test, ParallelJobsRecordEachFileOnceAndWhole) {
  std::vector<std::string> args = {"encode", "-q", "-j", "4", "--checksums", "SUMS", "--report", "r.jsonl"};
  for (int i = 0; i < 12; ++i) {
    put("p" + std::to_string(i) + ".wav", tone(2000 + 300 * static_cast<std::size_t>(i)));
    args.push_back("p" + std::to_string(i) + ".wav");
  }
  ASSERT_EQ(zovik(args).status, 0);
  std::set<std::string> reported;
  for (const nlohmann::ordered_json& line : report_lines(get("r.jsonl"))) {
    EXPECT_EQ(line["status"], "encoded");
    reported.insert(line["input"].get<std::string>());
  }
  EXPECT_EQ(reported.size(), 12u);
  const run_result sums = shell("sha256sum -c SUMS");
  EXPECT_EQ(sums.status, 0) << sums.err;
  EXPECT_EQ(std::count(sums.out.begin(), sums.out.end(), '\n'), 12);
}

// Waits, a minute at most, until `done` says yes.
template <typename Check>
bool wait_until(Check done) {
  for (int tries = 0; tries < 6000; ++tries) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Named or not, the temporary output is among the files the command holds
// open in the folder; the inputs are the others.
bool has_temporary_output(pid_t pid, const std::filesystem::path& folder) {
  return !open_file_of(pid, folder, {"a.wav", "b.wav", "c.wav", "slow.wav", "r.jsonl"}).empty();
}

// The last input is a FIFO whose WAVE stream stops coming, so the run is
// interrupted while that file's temporary output is open, after the files
// before it were finished and reported.
TEST_F(command_test, AnInterruptedRunLeavesWholeReportLinesAndNoTemporaryFiles) {
  wave_layout streamed;
  streamed.data = little_endian(std::vector<std::int64_t>(3000, 1000), 2);
  streamed.data_length = 0xFFFFFFFFu;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    for (const char* name : {"a", "b", "c"}) put(std::string(name) + ".wav", tone(20000));
    ASSERT_EQ(mkfifo((dir() / "slow.wav").c_str(), 0600), 0);
    const pid_t pid =
        start_program(program_path("zovik"),
                      {"encode", "-q", "-j", "1", "--report", "r.jsonl", "a.wav", "b.wav", "c.wav", "slow.wav"},
                      dir().path(), -1, -1, -1);
    int feeder = -1;
    // Open without waiting, which fails until the command reads the FIFO.
    EXPECT_TRUE(wait_until([&] { return (feeder = open((dir() / "slow.wav").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    EXPECT_TRUE(write_all(feeder, wave_file(streamed)));
    EXPECT_TRUE(wait_until([&] { return has_temporary_output(pid, dir().path()); }));
    kill(pid, signal);
    const int status = wait_for(pid);
    close(feeder);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const std::vector<nlohmann::ordered_json> lines = report_lines(get("r.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    for (const nlohmann::ordered_json& line : lines) {
      EXPECT_EQ(line["status"], "encoded");
      EXPECT_EQ(line["bytes"], get(line["output"].get<std::string>()).size());
    }
    EXPECT_EQ(files_in(dir().path()),
              (std::set<std::string>{"a.wav", "b.wav", "c.wav", "a.zk7", "b.zk7", "c.zk7", "slow.wav", "r.jsonl"}));
    for (const char* name : {"a", "b", "c"})
      EXPECT_EQ(get(std::string(name) + ".zk7"), zovik402_encode(tone(20000), 256));
    for (const char* name : {"a.zk7", "b.zk7", "c.zk7", "r.jsonl", "slow.wav"}) std::filesystem::remove(dir() / name);
  }
}

}  // namespace
}  // namespace zovik::testing
