#include "codec/work_crew.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace zovik {

unsigned work_crew::automatic() {
  const unsigned count = std::thread::hardware_concurrency();
  return std::clamp(count, 1u, most_useful_threads);
}

unsigned work_crew::threads_for(unsigned threads) { return std::clamp(threads, 1u, most_threads); }

work_crew::work_crew(unsigned threads) : most_helpers_(threads_for(threads) - 1) {
  helpers_.reserve(most_helpers_);
}

bool work_crew::start_helper() {
  try {
    const auto worker = static_cast<unsigned>(helpers_.size()) + 1;
    helpers_.emplace_back([this, worker] { serve(worker); });
    return true;
  } catch (const std::system_error&) {
    // No more threads to be had: those started, and the caller, do the work.
  } catch (const std::bad_alloc&) {
    // Nor the memory to start one: the same.
  }
  most_helpers_ = static_cast<unsigned>(helpers_.size());
  return false;
}

work_crew::~work_crew() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  posted_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void work_crew::post(crew_job& job) {
  bool none_idle, none_working;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job.stage_ = crew_job::stage::posted;
    job.next_ = nullptr;
    (last_ ? last_->next_ : first_) = &job;
    last_ = &job;
    none_idle = idle_ == 0;
    none_working = working_ == 0;
  }
  if (none_idle && helpers_.size() < most_helpers_ && start_helper()) return;
  if (none_working && !helpers_.empty()) posted_.notify_one();
}

void work_crew::wait(crew_job& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Rather than sit idle, the caller runs queued jobs itself: the one it
  // waits for when no helper has taken it yet (it is then the oldest),
  // otherwise the oldest queued.
  while (job.stage_ != crew_job::stage::done) {
    if (first_ == nullptr) {
      finished_.wait(lock);
      continue;
    }
    crew_job& taken = job.stage_ == crew_job::stage::posted ? job : *first_;
    unlink(taken);
    run_unlocked(taken, 0, lock);
  }
  job.stage_ = crew_job::stage::idle;
}

void work_crew::unlink(crew_job& job) {
  crew_job** link = &first_;
  crew_job* before = nullptr;
  while (*link != &job) {
    before = *link;
    link = &(*link)->next_;
  }
  *link = job.next_;
  if (last_ == &job) last_ = before;
}

void work_crew::run_unlocked(crew_job& job, unsigned worker, std::unique_lock<std::mutex>& lock) {
  job.stage_ = crew_job::stage::running;
  lock.unlock();
  job.run(worker);
  lock.lock();
  job.stage_ = crew_job::stage::done;
  finished_.notify_all();
}

void work_crew::serve(unsigned worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    posted_.wait(lock, [&] { return stopping_ || first_ != nullptr; });
    --idle_;
    if (first_ == nullptr) return;
    crew_job& job = *first_;
    unlink(job);
    // More than this one queued: another helper works on them meanwhile.
    if (first_ != nullptr && idle_ > 0) posted_.notify_one();
    ++working_;
    run_unlocked(job, worker, lock);
    --working_;
  }
}

}  // namespace zovik
