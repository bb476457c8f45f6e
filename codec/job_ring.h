// The jobs of a pipeline, in a ring of a few per thread: the caller fills
// one job at a time, hands it to the crew, and takes the jobs back oldest
// first, in the order it handed them on, so that their results go out in
// the order of the stream. The jobs' memory is allocated when the ring is
// built and reused, whatever the length of the stream.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "codec/work_crew.h"

namespace zovik {

template <typename Job>
class job_ring {
 public:
  // Jobs per thread: one being worked on, one filled and waiting, so that no
  // thread waits for the caller while another job is ready.
  static constexpr std::size_t jobs_per_thread = 2;

  job_ring() = default;
  ~job_ring() {
    // The helpers may still be working on jobs whose results nobody wants.
    while (on_the_way_ > 0) take_oldest([](Job&) {});
  }
  job_ring(const job_ring&) = delete;
  job_ring& operator=(const job_ring&) = delete;

  // Replaces the crew and the jobs, each made by `make`; none may be on its
  // way. Built aside first, so that running out of memory (an exception)
  // leaves the ring as it was. With one thread there is neither.
  template <typename Make>
  void rebuild(unsigned threads, Make make) {
    std::unique_ptr<work_crew> crew;
    std::vector<std::unique_ptr<Job>> jobs;
    if (threads > 1) {
      crew = std::make_unique<work_crew>(threads);
      jobs.resize(jobs_per_thread * crew->threads());
      for (auto& job : jobs) job = make();
    }
    crew_ = std::move(crew);
    jobs_ = std::move(jobs);
    oldest_ = 0;
    filling_ = nullptr;
  }

  bool threaded() const { return crew_ != nullptr; }
  // The crew's threads, the caller's included; 1 with none.
  unsigned threads() const { return crew_ ? crew_->threads() : 1; }

  // The job being filled, or null.
  Job* filling() const { return filling_; }
  // Starts filling the next job; when every one is on its way, the oldest
  // is taken back first and given to `take`.
  template <typename Take>
  Job& start_filling(Take take) {
    if (on_the_way_ == jobs_.size()) take_oldest(take);
    filling_ = jobs_[(oldest_ + on_the_way_) % jobs_.size()].get();
    return *filling_;
  }
  // Hands the job being filled to the crew, or, when it holds nothing
  // (`worth_it` false), puts it back unused.
  void hand_on(bool worth_it) {
    if (worth_it) {
      crew_->post(*filling_);
      ++on_the_way_;
    }
    filling_ = nullptr;
  }

  bool any_on_the_way() const { return on_the_way_ > 0; }
  // Waits for the oldest job on its way and gives it to `take`.
  template <typename Take>
  void take_oldest(Take take) {
    Job& done = *jobs_[oldest_];
    crew_->wait(done);
    take(done);
    oldest_ = (oldest_ + 1) % jobs_.size();
    --on_the_way_;
  }

 private:
  std::unique_ptr<work_crew> crew_;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::size_t oldest_ = 0;
  std::size_t on_the_way_ = 0;  // handed on, not yet taken back
  Job* filling_ = nullptr;      // the job after them, being filled
};

}  // namespace zovik
