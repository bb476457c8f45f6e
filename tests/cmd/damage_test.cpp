// zovik decode on streams that end before the length their header
// declares: the output holds what the stream gave and silence for the rest,
// as zovik402 writes it, and the file is named with what it lacks; --strict
// fails it instead. A run of several files that were not all clean ends
// with a count of each outcome.
#include "command_fixture.h"

namespace zovik::testing {
namespace {

// 1000 samples at 10000 Hz in windows of 100: ten blocks of 0.01 s each.
class damage_test : public command_test {
 protected:
  void SetUp() override {
    zk7_ = zovik402_encode(pcm_wave(test_signal(1000), 10000, 1, 16), 100);
    put("whole.zk7", zk7_);
    // The last byte holds at least one bit of the last block (the padding
    // after it is under a byte), so without it nine blocks are whole.
    put("last.zk7", bytes(zk7_.begin(), zk7_.end() - 1));
    put("head.zk7", bytes(zk7_.begin(), zk7_.begin() + 18));
  }
  bytes zk7_;
};

TEST_F(damage_test, ACutStreamIsDecodedAsFarAsItGoesAndNamedWithWhatItLacks) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"last.zk7", "zovik: last.zk7: ends early: 9 of 10 blocks, 0.01 s of silence added\n"},
      {"head.zk7", "zovik: head.zk7: ends early: 0 of 10 blocks, 0.1 s of silence added\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result run = zovik({"decode", "-q", "-o", "out.wav", c.name});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.message);
    // The same bytes as the historical decoder, which pads silently.
    EXPECT_EQ(get("out.wav"), zovik402_decode(get(c.name)));
    std::filesystem::remove(dir() / "out.wav");
  }
  const run_result whole = zovik({"decode", "-q", "whole.zk7"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
}

TEST_F(damage_test, StrictFailsACutStreamAndLeavesNoOutput) {
  const run_result run = zovik({"decode", "-q", "--strict", "last.zk7", "whole.zk7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zovik: last.zk7: ends early: 9 of 10 blocks\nzovik: 2 files: 1 decoded, 1 failed\n");
  EXPECT_FALSE(exists("last.wav"));
  EXPECT_EQ(get("whole.wav"), zovik402_decode(zk7_));
}

TEST_F(damage_test, ARunThatWasNotCleanEndsWithACountOfEachOutcome) {
  const run_result mixed = zovik({"decode", "-q", "-j", "1", "whole.zk7", "last.zk7", "missing.zk7", "head.zk7"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_TRUE(mixed.err.ends_with("\nzovik: 4 files: 1 decoded, 2 ended early, 1 failed\n")) << mixed.err;
  // Streams that end early are decoded: the run itself succeeds.
  const run_result cut = zovik({"decode", "-q", "-f", "whole.zk7", "last.zk7"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_TRUE(cut.err.ends_with("\nzovik: 2 files: 1 decoded, 1 ended early\n")) << cut.err;
  // Nothing to tell: no summary.
  EXPECT_EQ(zovik({"decode", "-q", "-f", "whole.zk7", "-o", "again.wav"}).err, "");
  put("twin.zk7", zk7_);
  EXPECT_EQ(zovik({"decode", "-q", "-f", "whole.zk7", "twin.zk7"}).err, "");
}

}  // namespace
}  // namespace zovik::testing
