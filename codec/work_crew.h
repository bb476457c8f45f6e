// Helper threads for the parts of one stream's coding that do not depend on
// each other (the transforms of different chunks of blocks, the coding of
// their rows). The caller posts jobs and later waits for each of them; the
// helpers take posted jobs in the order they were posted. A job still
// waiting when its caller waits for it is run by the caller itself, so a
// crew with no helpers (one thread, or none that could be started) runs
// every job on the caller's thread, in order, and nothing else changes.
//
// Helpers start as they are needed: when a job is posted and none is idle,
// up to the number asked for, so a short stream starts few or none.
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
  virtual void run() noexcept = 0;

 private:
  friend class work_crew;
  enum class stage { idle, posted, running, done };
  stage stage_ = stage::idle;
  crew_job* next_ = nullptr;  // in the crew's queue of posted jobs
};

class work_crew {
 public:
  // The most threads a stream's coding uses: past a few, the serial part
  // (the token parse, the quantiser) sets the pace alone.
  static constexpr unsigned most_threads = 16;

  // One thread per processor, at most most_threads.
  static unsigned processors();

  // `threads` counts the caller's own (1 and 0 start no helper; more than
  // most_threads count as most_threads). Fewer helpers than asked run when
  // the system cannot start them all.
  explicit work_crew(unsigned threads);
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
  void serve();
  // Starts one more helper; false when the system has none to give.
  bool start_helper();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  crew_job* first_ = nullptr;
  crew_job* last_ = nullptr;
  bool stopping_ = false;
  unsigned idle_ = 0;  // helpers waiting for a job
  unsigned most_helpers_;
  std::vector<std::thread> helpers_;  // started and joined by the caller's thread alone
};

}  // namespace zovik
