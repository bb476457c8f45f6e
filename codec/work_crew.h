// Helper threads for the parts of one stream's coding that do not depend on
// each other (the transforms of different chunks of blocks, the coding of
// their rows). The caller posts jobs and later waits for each of them; the
// helpers take posted jobs in the order they were posted. A caller waiting
// for a job works too: it runs that job when no helper has taken it yet,
// and otherwise the oldest job still queued. So a crew with no helpers (one
// thread, or none that could be started) runs every job on the caller's
// thread, in order, and nothing else changes.
//
// Each job learns which of the crew's threads runs it (0 the caller's, 1 on
// the helpers), so that what a job makes and uses up on one thread can live
// in that thread's own buffers, still in its cache from the job before.
//
// Helpers start as they are needed: when a job is posted and none is idle,
// up to the number asked for, so a short stream starts few or none.
//
// Waking a sleeping thread costs the waker several microseconds, and the
// caller is the serial part of the pipeline. So the caller wakes a helper
// only when none is at work: one that is will take the job when it is done
// with its own, and a helper that takes a job and sees more queued wakes
// the next one itself.
//
// A job never throws, and never waits for a job posted after it: jobs are
// taken oldest first, so whatever an older job waits for has already been
// taken by a thread that will finish it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace zovik {

class crew_job {
 public:
  virtual ~crew_job() = default;
  // `worker` is below the crew's threads().
  virtual void run(unsigned worker) noexcept = 0;

 private:
  friend class work_crew;
  enum class stage { idle, posted, running, done };
  stage stage_ = stage::idle;
  crew_job* next_ = nullptr;  // in the crew's queue of posted jobs
};

class work_crew {
 public:
  // The most threads a stream's coding uses. Past a few the serial part
  // (the token parse, the quantiser) sets the pace alone: the default
  // stops at most_useful_threads.
  static constexpr unsigned most_threads = 16;

  // The threads worth having when the caller leaves it to the crew: one
  // per processor, at most most_useful_threads.
  static constexpr unsigned most_useful_threads = 4;
  static unsigned automatic();

  // `threads` counts the caller's own (1 and 0 start no helper; more than
  // most_threads count as most_threads). Fewer helpers than asked run when
  // the system cannot start them all.
  explicit work_crew(unsigned threads);
  // The most threads a crew asked for `threads` has.
  static unsigned threads_for(unsigned threads);
  ~work_crew();
  work_crew(const work_crew&) = delete;
  work_crew& operator=(const work_crew&) = delete;

  // Threads that may work on the jobs, the caller's included.
  unsigned threads() const { return most_helpers_ + 1; }

  // Queues `job`, which must stay alive until waited for.
  void post(crew_job& job);
  // Returns once `job` has run, running it here if no helper has taken it.
  void wait(crew_job& job);

 private:
  void serve(unsigned worker);
  // Takes a queued job out of the queue (under the lock).
  void unlink(crew_job& job);
  // Runs a job taken out of the queue, the lock released meanwhile.
  void run_unlocked(crew_job& job, unsigned worker, std::unique_lock<std::mutex>& lock);
  // Starts one more helper; false when the system has none to give.
  bool start_helper();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  crew_job* first_ = nullptr;
  crew_job* last_ = nullptr;
  bool stopping_ = false;
  unsigned idle_ = 0;     // helpers waiting for a job
  unsigned working_ = 0;  // helpers running one
  unsigned most_helpers_;
  std::vector<std::thread> helpers_;  // started and joined by the caller's thread alone
};

}  // namespace zovik
