#include "frontend/file_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "support/test_support.h"

namespace zovik {
namespace {

using testing::bytes;
using stream_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A descriptor open for reading on a file holding `content`.
class file_descriptor {
 public:
  explicit file_descriptor(const bytes& content) {
    testing::write_file(dir_ / "input", content);
    fd_ = ::open((dir_ / "input").c_str(), O_RDONLY);
  }
  explicit file_descriptor(int fd) : fd_(fd) {}
  ~file_descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  testing::temp_dir dir_;
  int fd_ = -1;
};

TEST(descriptor_source, ReadsTellsAndSeeksTheFile) {
  const file_descriptor file({10, 20, 30, 40, 50});
  ASSERT_GE(file.get(), 0);
  descriptor_source source(file.get());
  std::uint8_t into[3] = {};
  EXPECT_EQ(source.read(into, 2), 2u);
  EXPECT_EQ(into[0], 10);
  EXPECT_EQ(into[1], 20);
  std::uint64_t at = 0;
  ASSERT_TRUE(source.tell(at));
  EXPECT_EQ(at, 2u);
  ASSERT_TRUE(source.seek(4));
  EXPECT_EQ(source.read(into, 3), 1u) << "the end of the file";
  EXPECT_EQ(into[0], 50);
  EXPECT_EQ(source.read(into, 3), 0u);
  EXPECT_FALSE(source.failed()) << "the end is no failure";
}

// A 32-bit long would turn these positions negative.
TEST(descriptor_source, PositionsBeyondTwoGibibytes) {
  const file_descriptor file(bytes{});
  descriptor_source source(file.get());
  for (std::uint64_t position : {std::uint64_t{0x80000000}, std::uint64_t{0x100000010}}) {
    ASSERT_TRUE(source.seek(position)) << position;
    std::uint64_t at = 0;
    ASSERT_TRUE(source.tell(at));
    EXPECT_EQ(at, position);
  }
  EXPECT_FALSE(source.seek(~std::uint64_t{0})) << "beyond every off_t";
}

// A slow writer's bytes are handed over as they come: a read that waited for
// a whole buffer would hold a decoder back until the writer sent that much.
TEST(descriptor_source, APipeHandsOverWhatItHoldsAndHasNoPositions) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const file_descriptor reading(ends[0]);
  const file_descriptor writing(ends[1]);
  const std::uint8_t some[] = {7, 8, 9};
  ASSERT_EQ(::write(writing.get(), some, sizeof some), 3);
  descriptor_source source(reading.get());
  std::uint8_t into[4096];
  EXPECT_EQ(source.read(into, sizeof into), 3u) << "with the writing end still open";
  EXPECT_EQ(into[2], 9);
  std::uint64_t at = 7;
  EXPECT_FALSE(source.tell(at));
  EXPECT_FALSE(source.seek(0));
}

TEST(descriptor_source, AFailedReadEndsTheDataForGood) {
  testing::temp_dir dir;
  const file_descriptor directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_GE(directory.get(), 0);
  descriptor_source source(directory.get());
  std::uint8_t into[4];
  EXPECT_EQ(source.read(into, 4), 0u);
  EXPECT_TRUE(source.failed()) << "a directory cannot be read";
  EXPECT_EQ(source.read(into, 4), 0u);
  EXPECT_TRUE(source.failed());
}

TEST(file_sink, WritesGoToTheFile) {
  stream_ptr stream{testing::stream_with({}), &std::fclose};
  file_sink sink(stream.get());
  const std::uint8_t some[] = {1, 2, 3};
  EXPECT_TRUE(sink.write(some, 3));
  EXPECT_TRUE(sink.write(some, 0));
  EXPECT_EQ(testing::stream_content(stream.get()), (bytes{1, 2, 3}));
}

TEST(file_sink, AFailedWriteStaysFailedAndOnTheFile) {
  testing::temp_dir dir;
  testing::write_file(dir / "read_only", {});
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
