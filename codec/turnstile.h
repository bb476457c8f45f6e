// One step that jobs on different threads must take one at a time and in
// the order of the stream (the quantiser's running reconstruction, the
// decoder's running coefficients): each job draws a ticket as it is handed
// on, and takes its step once every earlier ticket has taken its own.
//
// Jobs are handed to the crew in ticket order and taken oldest first, so a
// job waiting here waits only for jobs some thread is already running.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zovik {

class turnstile {
 public:
  // The next job's ticket; drawn on the thread that hands jobs on.
  std::uint64_t draw() { return drawn_++; }

  // Waits for the turn of `ticket`, runs `step`, and passes the turn on.
  template <typename Step>
  void in_turn(std::uint64_t ticket, Step step) {
    std::unique_lock<std::mutex> lock(mutex_);
    passed_.wait(lock, [&] { return next_ == ticket; });
    step();
    ++next_;
    lock.unlock();
    passed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable passed_;
  std::uint64_t next_ = 0;   // the ticket whose turn it is
  std::uint64_t drawn_ = 0;  // tickets drawn so far
};

}  // namespace zovik
