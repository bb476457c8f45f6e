/*
 * Pins how the command line is searched: at which index a plain argument stands, which number an
 * option carries and how a value is held to its bounds. The tests build an argument vector with
 * arguments, pass its count and pointers to the function under test, and compare the index, result
 * code or value that comes back. Index 0 is the program name and 1 the mode, so searches mostly
 * start at 2.
 */
#include "frontend/args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zovik {
namespace {

// An argument vector whose texts outlive the test case.
struct arguments {
  // The pointers lead into these strings, so the list must stay as it is once the constructor has
  // run; a copied object would still point into its source.
  std::vector<std::string> texts;
  std::vector<const char*> pointers;
  explicit arguments(std::vector<std::string> list) : texts(std::move(list)) {
    for (const std::string& text : texts) pointers.push_back(text.c_str());
  }
  std::int16_t count() const { return static_cast<std::int16_t>(pointers.size()); }
  const char* const* vector() const { return pointers.data(); }
};

// in.wav stands at index 2, the option at 3 and out.zk7 at 4. The count is 5, so a start of 5
// already lies past the end.
const arguments five({"zovik", "e", "in.wav", "-ws128", "out.zk7"});

struct argument_case {
  std::int16_t start;
  std::int16_t index;
};

TEST(FindArgument, ReturnsFirstPlainArgumentSkippingOptions) {
  const argument_case cases[] = {
      {2, 2},
      {3, 4},  // -ws128 is passed over
      {4, 4},
      {5, -1},  // start beyond the last argument
      {9, -1},
  };
  for (const argument_case& c : cases)
    EXPECT_EQ(find_argument(c.start, five.count(), five.vector()), c.index) << "start " << c.start;
}

TEST(FindArgument, NoPlainArgumentAfterOptionsGivesMinusOne) {
  const arguments only_options({"zovik", "e", "-ws100", "-x"});
  EXPECT_EQ(find_argument(2, only_options.count(), only_options.vector()), -1);
}

// The empty text at index 3 has no leading dash, so it is returned as a name and the search does
// not go on to "out".
TEST(FindArgument, EmptyArgumentCountsAsPlain) {
  const arguments with_empty({"zovik", "e", "-ws1", "", "out"});
  EXPECT_EQ(find_argument(2, with_empty.count(), with_empty.vector()), 3);
}

struct number_case {
  std::vector<std::string> options;
  std::int16_t result;
  // An unreadable option sets 0 and an absent one leaves -7, so the two outcomes differ in the
  // value as well as in the result code.
  double value;  // the value after the call; the start value is -7
};

TEST(FindNumberOption, ReadsTheFirstMatchingOption) {
  const number_case cases[] = {
      {{"-ws128"}, option_read, 128.0},
      {{"-ws"}, option_unreadable, 0.0},
      {{"-wsabc"}, option_unreadable, 0.0},
      {{"-ws12.5x"}, option_read, 12.5},
      {{"-ws1e2"}, option_read, 100.0},
      {{"-ws-3"}, option_read, -3.0},
      {{"-ws 64"}, option_read, 64.0},  // leading white space is skipped
      {{"-ws0x10"}, option_read, 16.0},  // hexadecimal, as the C library reads it
      {{"-WS256", "-w"}, option_absent, -7.0},  // case counts; a shorter name does not match
      {{"-wsx", "-ws100"}, option_unreadable, 0.0},  // the first one decides
      {{"-ws50", "-ws100"}, option_read, 50.0},
      {{"in", "out"}, option_absent, -7.0},
  };
  for (const number_case& c : cases) {
    std::vector<std::string> list{"zovik", "e"};
    list.insert(list.end(), c.options.begin(), c.options.end());
    const arguments args(list);
    double value = -7.0;
    EXPECT_EQ(find_number_option(2, "ws", value, args.count(), args.vector()), c.result) << c.options[0];
    EXPECT_EQ(value, c.value) << c.options[0];
  }
}

TEST(FindNumberOption, ReadsInfinityAndNan) {
  const arguments args({"zovik", "e", "-wsinf", "-wsnan"});
  double value = 0.0;
  EXPECT_EQ(find_number_option(2, "ws", value, args.count(), args.vector()), option_read);
  EXPECT_TRUE(std::isinf(value) && value > 0);
  // Starting at 3 passes over -wsinf, which would otherwise decide as the first match.
  EXPECT_EQ(find_number_option(3, "ws", value, args.count(), args.vector()), option_read);
  EXPECT_TRUE(std::isnan(value));
}

TEST(FindNumberOption, OptionsBeforeTheStartAreNotSeen) {
  const arguments args({"zovik", "-ws10", "in", "out"});
  double value = 1.0;
  EXPECT_EQ(find_number_option(2, "ws", value, args.count(), args.vector()), option_absent);
  EXPECT_EQ(value, 1.0);
}

struct range_case {
  double value;
  bool in_range;
};

TEST(InRange, BoundsAreInclusiveAndOutsideValuesPrintTheMessage) {
  const range_case cases[] = {
      {512.0, true}, {1.0, true}, {100.0, true}, {0.0, false}, {0.5, false},
      {512.5, false}, {-INFINITY, false}, {INFINITY, false}, {NAN, false},
  };
  for (const range_case& c : cases) {
    ::testing::internal::CaptureStderr();
    // The fallback 42 lies inside the bounds and equals no tested value, so it cannot be mistaken
    // for a value clipped to 1 or 512.
    const double result = in_range(c.value, 1.0, 512.0, 42.0, "out %d of range\n");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (c.in_range) {
      EXPECT_EQ(result, c.value);
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_EQ(result, 42.0) << c.value;
      EXPECT_EQ(printed, "out %d of range\n") << "the message is text, not a format";
    }
  }
}

}  // namespace
}  // namespace zovik
