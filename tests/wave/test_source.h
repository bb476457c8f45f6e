// A byte source for the reader tests that can behave like the awkward
// sources the reader must cope with: one that hands its bytes over in small
// pieces (a pipe), one without positions, one whose read fails part way.
#pragma once

#include <cstdint>
#include <utility>

#include "common/byte_stream.h"
#include "support/test_support.h"

namespace zovik::testing {

class test_source final : public byte_source {
 public:
  explicit test_source(bytes content) : content_(std::move(content)) {}

  // At most `piece` bytes per read.
  test_source& in_pieces_of(std::size_t piece) {
    piece_ = piece;
    return *this;
  }
  // tell and seek fail.
  test_source& without_positions() {
    positions_ = false;
    return *this;
  }
  // Reads stop short at byte `at`, and the next read there fails; the reads
  // after the failure go on from `at` as if nothing had happened, to show
  // that the reader took the failure as the end.
  test_source& failing_at(std::size_t at) {
    fail_at_ = at;
    return *this;
  }

  std::size_t read(std::uint8_t* into, std::size_t count) override {
    ++reads_;
    if (!failed_ && at_ == fail_at_) {
      failed_ = true;
      return 0;
    }
    std::size_t end = at_ + (count < piece_ ? count : piece_);
    if (end > content_.size()) end = content_.size();
    if (!failed_ && at_ < fail_at_ && fail_at_ < end) end = fail_at_;
    const std::size_t n = end - at_;
    for (std::size_t i = 0; i < n; ++i) into[i] = content_[at_ + i];
    at_ = end;
    return n;
  }
  bool failed() const override { return failed_; }
  bool seek(std::uint64_t position) override {
    if (!positions_ || position > content_.size()) return false;
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  bool tell(std::uint64_t& position) const override {
    if (!positions_) return false;
    position = at_;
    return true;
  }

  // How many reads were asked for so far.
  int reads() const { return reads_; }

 private:
  bytes content_;
  std::size_t piece_ = static_cast<std::size_t>(-1);
  std::size_t fail_at_ = static_cast<std::size_t>(-1);
  bool positions_ = true;
  bool failed_ = false;
  std::size_t at_ = 0;
  int reads_ = 0;
};

}  // namespace zovik::testing
