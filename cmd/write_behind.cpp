/*
 * Passes bytes from the caller's thread to a writing thread through a ring of buffers. write fills
 * the buffer at filling_ without the lock, hand_on counts it in handed_ and waits until another is
 * free, and serve writes from oldest_ on. mutex_ guards the count and the flags both threads use;
 * finish and the destructor end the thread through stop.
 */
#include "cmd/write_behind.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace zovik::command {

write_behind::write_behind(file_writer write) : write_(std::move(write)) {
  try {
    buffers_.resize(buffer_count);
    // Cleared, so that a short file holds as much memory as a long one.
    for (buffer& b : buffers_) b.bytes.reset(new std::uint8_t[buffer_size]());
    thread_ = std::thread([this] { serve(); });
  } catch (const std::bad_alloc&) {
    // No thread has started here, so thread_ stays unjoinable, which is what sends write straight
    // to write_.
    buffers_.clear();
  } catch (const std::system_error&) {
    buffers_.clear();
  }
}

write_behind::~write_behind() { stop(false); }

bool write_behind::write(const std::uint8_t* bytes, std::size_t count) {
  if (!thread_.joinable()) return write_(bytes, count);
  while (count > 0) {
    buffer& b = buffers_[filling_];
    const std::size_t taken = std::min(count, buffer_size - b.used);
    std::copy_n(bytes, taken, b.bytes.get() + b.used);
    b.used += taken;
    bytes += taken;
    count -= taken;
    if (b.used == buffer_size && !hand_on()) return false;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}

bool write_behind::hand_on() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++handed_;
  filling_ = (filling_ + 1) % buffers_.size();
  handed_on_.notify_one();
  // The next buffer is free once the thread has written it, or when a
  // failure has ended the writing.
  written_.wait(lock, [&] { return failed_ || handed_ < buffers_.size(); });
  buffers_[filling_].used = 0;
  return !failed_;
}

void write_behind::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_on_.wait(lock, [&] { return stopping_ || handed_ > 0; });
    // stopping_ alone does not end the loop: buffers still handed on are written first, unless a
    // write failed.
    if (handed_ == 0 || failed_) return;
    buffer& b = buffers_[oldest_];
    // The caller can fill and hand on others during the write; this buffer stays counted in
    // handed_ until it is done, so it is not refilled meanwhile.
    lock.unlock();
    const bool written = write_(b.bytes.get(), b.used);
    lock.lock();
    if (!written) failed_ = true;
    oldest_ = (oldest_ + 1) % buffers_.size();
    --handed_;
    written_.notify_one();
  }
}

bool write_behind::finish() {
  if (!thread_.joinable()) return true;
  if (buffers_[filling_].used > 0) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++handed_;
    filling_ = (filling_ + 1) % buffers_.size();
    handed_on_.notify_one();
  }
  stop(true);
  return !failed_;
}

void write_behind::stop(bool write_the_rest) {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Makes serve return before its next buffer; a write already under way is waited for by the
    // join.
    if (!write_the_rest) failed_ = true;
  }
  handed_on_.notify_one();
  thread_.join();
}

}  // namespace zovik::command
