// A file's bytes written on a thread of their own, so that the thread that
// makes them (a decoder's parse, which sets the pace of a decode on several
// threads) does not also wait while the system copies them into the file.
// Bytes gather in one of a few buffers; a full one goes to the writing
// thread, which hands the buffers to `write` in order, and comes back
// empty. Memory is those buffers, whatever the length of the file.
//
// When neither the buffers nor the thread can be had, every write goes to
// `write` straight away, on the caller's thread, and nothing else changes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zovik::command {

class write_behind {
 public:
  // Writes a piece of the file; false when the file refused it.
  using file_writer = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

  explicit write_behind(file_writer write);
  // Stops the thread, dropping what it has not written yet (the file is
  // discarded after a failure).
  ~write_behind();
  write_behind(const write_behind&) = delete;
  write_behind& operator=(const write_behind&) = delete;

  // Takes `count` bytes for the file; false once a write has failed, after
  // which nothing more is written.
  bool write(const std::uint8_t* bytes, std::size_t count);
  // Writes everything taken and stops the thread; false when a write failed.
  bool finish();

 private:
  struct buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t used = 0;
  };
  static constexpr std::size_t buffer_count = 4;
  static constexpr std::size_t buffer_size = std::size_t{1} << 17;

  void serve();
  // Hands the buffer being filled to the thread and waits for an empty one.
  bool hand_on();
  void stop(bool write_the_rest);

  file_writer write_;
  std::vector<buffer> buffers_;
  std::size_t filling_ = 0;   // the buffer the caller fills
  std::size_t oldest_ = 0;    // the oldest buffer handed on
  std::size_t handed_ = 0;    // buffers handed on, not yet written
  bool stopping_ = false;
  bool failed_ = false;
  std::mutex mutex_;
  std::condition_variable handed_on_;
  std::condition_variable written_;
  std::thread thread_;  // last: started once the rest is in place
};

}  // namespace zovik::command
