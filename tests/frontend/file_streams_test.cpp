/*
 * Pins the adapters that put file_source and file_sink over a stdio stream: positions, short reads
 * and the way errors stay visible. In each test stream_ptr owns the stream and closes it, while
 * the adapter works on the raw pointer, so it is declared after the owner and goes first.
 */
#include "frontend/file_streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "support/test_support.h"

namespace zovik {
namespace {

using testing::bytes;
using stream_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

TEST(file_source, ReadsTellsAndSeeksTheFile) {
  stream_ptr stream{testing::stream_with({10, 20, 30, 40, 50}), &std::fclose};
  file_source source(stream.get());
  std::uint8_t into[3] = {};
  EXPECT_EQ(source.read(into, 2), 2u);
  EXPECT_EQ(into[0], 10);
  EXPECT_EQ(into[1], 20);
  std::uint64_t at = 0;
  ASSERT_TRUE(source.tell(at));
  EXPECT_EQ(at, 2u);
  // Position 4 is the last of five bytes, so a request for 3 returns 1. The short count alone does
  // not tell the end from an error; failed() does.
  ASSERT_TRUE(source.seek(4));
  EXPECT_EQ(source.read(into, 3), 1u) << "the end of the file";
  EXPECT_EQ(into[0], 50);
  EXPECT_FALSE(source.failed()) << "the end is no failure";
}

// A 32-bit long would turn these positions negative.
TEST(file_source, PositionsBeyondTwoGibibytes) {
  stream_ptr stream{testing::stream_with({}), &std::fclose};
  file_source source(stream.get());
  // 0x80000000 is the first position beyond a signed 32-bit number. 0x100000010 would shrink to 16
  // if cut to 32 bits. The file is empty, but seeking past the end is allowed.
  for (std::uint64_t position : {std::uint64_t{0x80000000}, std::uint64_t{0x100000010}}) {
    ASSERT_TRUE(source.seek(position)) << position;
    std::uint64_t at = 0;
    ASSERT_TRUE(source.tell(at));
    EXPECT_EQ(at, position);
  }
  EXPECT_FALSE(source.seek(~std::uint64_t{0})) << "beyond every off_t";
}

TEST(file_source, APipeHasNoPositions) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  // From here the stream owns the read end, and fclose closes the descriptor too.
  stream_ptr stream{::fdopen(ends[0], "rb"), &std::fclose};
  ASSERT_NE(stream, nullptr);
  file_source source(stream.get());
  std::uint64_t at = 7;
  EXPECT_FALSE(source.tell(at));
  EXPECT_FALSE(source.seek(0));
}

// Every read of this stream fails.
ssize_t failing_read(void*, char*, std::size_t) {
  errno = EIO;
  return -1;
}

TEST(file_source, AFailedReadShowsOnTheSourceAndStaysOnTheFile) {
  const cookie_io_functions_t functions{&failing_read, nullptr, nullptr, nullptr};
  stream_ptr stream{fopencookie(nullptr, "rb", functions), &std::fclose};
  ASSERT_NE(stream, nullptr);
  file_source source(stream.get());
  std::uint8_t into[4];
  EXPECT_EQ(source.read(into, 4), 0u);
  EXPECT_TRUE(source.failed());
  EXPECT_NE(std::ferror(stream.get()), 0) << "the program's own check must still see it";
}

TEST(file_sink, WritesGoToTheFile) {
  stream_ptr stream{testing::stream_with({}), &std::fclose};
  file_sink sink(stream.get());
  const std::uint8_t some[] = {1, 2, 3};
  EXPECT_TRUE(sink.write(some, 3));
  // Writing nothing succeeds and adds no byte.
  EXPECT_TRUE(sink.write(some, 0));
  EXPECT_EQ(testing::stream_content(stream.get()), (bytes{1, 2, 3}));
}

TEST(file_sink, AFailedWriteStaysFailedAndOnTheFile) {
  testing::temp_dir dir;
  testing::write_file(dir / "read_only", {});
  // A stream opened for reading refuses writes whatever the user's permissions, so the failure
  // also happens when the tests run as root.
  stream_ptr stream{std::fopen((dir / "read_only").c_str(), "rb"), &std::fclose};
  ASSERT_NE(stream, nullptr);
  file_sink sink(stream.get());
  const std::uint8_t some[] = {1};
  EXPECT_FALSE(sink.write(some, 1));
  EXPECT_NE(std::ferror(stream.get()), 0);
  EXPECT_FALSE(sink.write(some, 0)) << "a failed sink keeps failing";
}

}  // namespace
}  // namespace zovik
