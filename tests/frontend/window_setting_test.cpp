#include "frontend/window_setting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zovik {
namespace {

struct window_case {
  double requested;
  int messages;  // times "K out of range 1..256\n" is printed
  std::uint16_t window;
};

TEST(SettleWindowSize, FollowsTheOutcomeTable) {
  const window_case cases[] = {
      {256.0, 0, 256},  // no option: the default request
      {1.0, 0, 1},
      {100.0, 0, 100},
      {255.0, 0, 255},
      {256.9, 0, 256},  // truncated toward zero
      {1.5, 0, 1},
      {257.0, 1, 64},
      {300.0, 1, 64},
      {511.99, 1, 64},
      {513.0, 2, 64},
      {1000.0, 2, 64},
      {1e300, 2, 64},
      {INFINITY, 2, 64},
      // Requests that settle on no size of their own fall back to 136.
      {512.0, 0, 136},
      {512.5, 1, 136},
      {0.0, 1, 136},
      {0.99, 1, 136},
      {-3.0, 1, 136},
      {-INFINITY, 1, 136},
      {NAN, 1, 136},
  };
  for (const window_case& c : cases) {
    ::testing::internal::CaptureStderr();
    const std::uint16_t window = settle_window_size(c.requested);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 0; i < c.messages; ++i) expected += "K out of range 1..256\n";
    EXPECT_EQ(window, c.window) << c.requested;
    EXPECT_EQ(printed, expected) << c.requested;
  }
}

}  // namespace
}  // namespace zovik
