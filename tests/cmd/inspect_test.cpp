// zovik info and zovik test on complete, cut and broken streams.
#include <cstdio>

#include "command_fixture.h"

namespace zovik::testing {
namespace {

// 1000 samples at 8000 Hz in windows of 100: ten blocks, 0.125 s.
class inspect_test : public command_test {
 protected:
  void SetUp() override {
    zk7_ = zovik402_encode(pcm_wave(test_signal(1000), 8000, 1, 16), 100);
    put("whole.zk7", zk7_);
  }
  bytes zk7_;
};

TEST_F(inspect_test, InfoShowsWhatTheHeaderDeclaresAndWhetherEveryBlockIsThere) {
  put("head.zk7", bytes(zk7_.begin(), zk7_.begin() + 18));
  const run_result run = zovik({"info", "whole.zk7", "head.zk7"});
  EXPECT_EQ(run.status, 0) << run.err;
  char bit_rate[32];
  std::snprintf(bit_rate, sizeof bit_rate, "%.1f", (zk7_.size() - 18) * 8 / 0.125 / 1000);
  const std::string fields =
      "  sample rate: 8000 Hz\n  samples:     1000\n  duration:    0.125 s\n  window size: 100\n";
  EXPECT_EQ(run.out, "whole.zk7:\n" + fields + "  bit rate:    " + bit_rate + " kbit/s\n" +
                         "  complete:    yes (10 blocks)\n" + "head.zk7:\n" + fields +
                         "  bit rate:    0.0 kbit/s\n  complete:    no (0 of 10 blocks)\n");
}

TEST_F(inspect_test, TestPassesCompleteStreamsAndFailsCutOrBrokenOnes) {
  const run_result good = zovik({"test", "whole.zk7"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, "whole.zk7: ok\n");
  EXPECT_EQ(zovik({"test", "-q", "whole.zk7"}).out, "");

  put("head.zk7", bytes(zk7_.begin(), zk7_.begin() + 18));
  put("half.zk7", bytes(zk7_.begin(), zk7_.begin() + static_cast<std::ptrdiff_t>(zk7_.size() / 2)));
  bytes other_magic = zk7_;
  other_magic[5] = '8';
  put("magic.zk7", other_magic);
  bytes wide_window = zk7_;
  wide_window[14] = 1;  // window 257
  wide_window[15] = 1;
  put("window.zk7", wide_window);
  put("short.zk7", bytes(zk7_.begin(), zk7_.begin() + 10));
  const run_result bad = zovik({"test", "-q", "head.zk7", "whole.zk7", "half.zk7", "magic.zk7", "window.zk7", "short.zk7"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("zovik: head.zk7: the stream ends early: 0 of 10 blocks\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zovik: half.zk7: the stream ends early: "), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zovik: magic.zk7: not a .zk7 file: no KVTzk7 signature\n"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("zovik: window.zk7: the header declares a window size that cannot be decoded"),
            std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("zovik: short.zk7: not a .zk7 file: shorter than its 18-byte header\n"), std::string::npos)
      << bad.err;
  EXPECT_EQ(bad.err.find("whole.zk7"), std::string::npos);
}

}  // namespace
}  // namespace zovik::testing
