#include "common/byte_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

// This executable replaces the global allocation functions so that a test
// can make the next allocations fail; nothing else here depends on them.
namespace {
bool refuse_allocations = false;
}

void* operator new(std::size_t size) {
  if (!refuse_allocations)
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace zovik {
namespace {

using byte_vector = std::vector<std::uint8_t>;

// Hands its bytes over at most `piece` at a time, as a pipe does, then
// either ends or fails; counts the reads it was asked for.
class piecewise_source final : public byte_source {
 public:
  piecewise_source(byte_vector bytes, std::size_t piece, bool fails_at_end)
      : bytes_(std::move(bytes)), piece_(piece), fails_at_end_(fails_at_end) {}

  std::size_t read(std::uint8_t* into, std::size_t count) override {
    ++reads;
    std::size_t n = count < piece_ ? count : piece_;
    if (n > bytes_.size() - at_) n = bytes_.size() - at_;
    for (std::size_t i = 0; i < n; ++i) into[i] = bytes_[at_ + i];
    at_ += n;
    if (n == 0 && fails_at_end_) failed_ = true;
    return n;
  }
  bool failed() const override { return failed_; }

  int reads = 0;

 private:
  byte_vector bytes_;
  std::size_t piece_;
  bool fails_at_end_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

TEST(read_fully, GathersPiecesUntilTheCountIsReached) {
  piecewise_source source({1, 2, 3, 4, 5, 6, 7}, 3, false);
  byte_vector into(5, 0xEE);
  EXPECT_EQ(read_fully(source, into.data(), 5), 5u);
  EXPECT_EQ(into, (byte_vector{1, 2, 3, 4, 5}));
  EXPECT_EQ(source.reads, 2);  // 3 + 2: no read beyond what was asked
}

TEST(read_fully, ShortResultAtTheEndOrAtAFailure) {
  for (bool fails : {false, true}) {
    piecewise_source source({1, 2, 3, 4}, 3, fails);
    byte_vector into(6, 0xEE);
    EXPECT_EQ(read_fully(source, into.data(), 6), 4u);
    EXPECT_EQ(into, (byte_vector{1, 2, 3, 4, 0xEE, 0xEE})) << "nothing written behind the bytes read";
    EXPECT_EQ(source.reads, 3);  // 3, 1, then the read that gave none
    EXPECT_EQ(source.failed(), fails);
  }
}

TEST(read_fully, NothingAskedReadsNothing) {
  piecewise_source source({1}, 1, false);
  EXPECT_EQ(read_fully(source, nullptr, 0), 0u);
  EXPECT_EQ(source.reads, 0);
}

TEST(memory_sink, AppendsEveryWriteInOrder) {
  memory_sink sink;
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {4};
  EXPECT_TRUE(sink.write(first, 3));
  EXPECT_TRUE(sink.write(nullptr, 0));
  EXPECT_TRUE(sink.write(second, 1));
  EXPECT_EQ(sink.bytes(), (byte_vector{1, 2, 3, 4}));
}

TEST(memory_sink, RunningOutOfMemoryIsAFailedWriteForGood) {
  memory_sink sink;
  const std::uint8_t some[] = {9, 8};
  ASSERT_TRUE(sink.write(some, 2));
  const std::uint8_t more[64] = {};
  refuse_allocations = true;
  const bool written = sink.write(more, sizeof more);  // needs a larger block
  refuse_allocations = false;
  EXPECT_FALSE(written);
  EXPECT_EQ(sink.bytes(), (byte_vector{9, 8})) << "what came before is kept";
  EXPECT_FALSE(sink.write(some, 2)) << "memory is back, but the sink stays failed";
  EXPECT_EQ(sink.bytes(), (byte_vector{9, 8}));
}

}  // namespace
}  // namespace zovik
