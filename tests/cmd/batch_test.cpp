// A batch fails one file at a time: on a disk that fills up, the files that
// fit are finished; an output name the file system cannot hold is refused
// before the input is read.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "command_fixture.h"
#include "reliability/child_process.h"

namespace zovik::testing {
namespace {

// 400,000 samples of noise, which code to 423,938 bytes whatever the seed:
// the size of a .zk7 file of a window of 256 depends only on the tokens.
bytes noise_wave(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> samples(400000);
  for (int& s : samples) s = static_cast<int>(random() % 256);
  return pcm_wave(samples, 8000, 1, 8);
}

// Four jobs at once on a disk with room for two of their outputs: all four
// temporary files grow together and run out of space together, so without
// a second try none would be finished.
TEST_F(command_test, OnAFullDiskTheFilesThatFitAreFinished) {
  if (geteuid() != 0) GTEST_SKIP() << "a small file system can only be mounted as root";
  const std::filesystem::path disk = dir() / "disk";
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1000k") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
  std::vector<std::string> args{"encode", "-q", "-j", "4", "-d", "disk"};
  for (const char* name : {"a", "b", "c", "d"}) {
    put(std::string(name) + ".wav", noise_wave(static_cast<unsigned>(name[0])));
    args.push_back(std::string(name) + ".wav");
  }
  const run_result run = zovik(args);
  const std::set<std::string> made = files_in(disk);
  for (const std::string& name : made) std::filesystem::remove(disk / name);
  umount(disk.c_str());
  EXPECT_EQ(run.status, 1);
  // Two outputs of 423,938 bytes fit in 1000 KiB, a third does not.
  EXPECT_EQ(made.size(), 2u) << run.err;
  for (const std::string& name : made) EXPECT_EQ(name.find(".zovik"), std::string::npos) << name;
  std::size_t messages = 0;
  for (std::size_t at = 0; (at = run.err.find("write failed: No space left on device\n", at)) != std::string::npos; ++at)
    ++messages;
  EXPECT_EQ(messages, 2u) << run.err;
}

// The input is a pipe that holds only a WAVE header: a command that went on
// to convert would wait for samples that never come, and `timeout` would
// end it.
TEST_F(command_test, AnOutputNameTooLongIsRefusedBeforeTheInputIsRead) {
  const std::string name(300, 'n');
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t pid = start_program("/usr/bin/timeout", {"60", program_path("zovik"), "encode", "-q", "-o", name, "-"},
                                  dir().path(), pipe_ends[0], -1, -1);
  close(pipe_ends[0]);
  bytes header = pcm_wave(std::vector<int>(1000000, 128), 8000, 1, 8);
  header.resize(44);
  ASSERT_TRUE(write_all(pipe_ends[1], header));
  const int status = wait_for(pid);
  close(pipe_ends[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(files_in(dir().path()), std::set<std::string>{});
}

}  // namespace
}  // namespace zovik::testing
