// The README's recipe for converting a folder tree on several machines with
// GNU parallel, run with the local machine as the only host.
#include "command_fixture.h"

namespace zovik::testing {
namespace {

TEST_F(command_test, AFolderTreeConvertsWithGnuParallelAsTheReadmeShows) {
  const std::vector<std::string> names = {"tree/a.wav", "tree/day1/b.wav", "tree/day1/take 2.wav", "tree/day2/deep/c.wav"};
  std::filesystem::create_directories(dir() / "tree/day1");
  std::filesystem::create_directories(dir() / "tree/day2/deep");
  for (std::size_t i = 0; i < names.size(); ++i) put(names[i], pcm_wave(test_signal(1500 + 400 * i), 8000, 1, 16));
  // The README's line, with ":" (this machine) as the host list and the
  // built program in place of the installed one.
  const run_result run = shell(
      "find tree -name '*.wav' | parallel --will-cite --sshlogin : --transferfile {} --return {.}.zk7 --cleanup "
      "\"$ZOVIK\" encode -q -f -j 1 {}");
  ASSERT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string zk7 = names[i].substr(0, names[i].size() - 4) + ".zk7";
    EXPECT_EQ(get(zk7), zovik402_encode(pcm_wave(test_signal(1500 + 400 * i), 8000, 1, 16), 256)) << zk7;
  }
}

}  // namespace
}  // namespace zovik::testing
