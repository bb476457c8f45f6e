// The crew that runs a stream's independent jobs: every job posted runs
// once, whichever thread takes it (the caller waiting for it included), and
// tells the thread's index, by which jobs pick that thread's own buffers.
#include "codec/work_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace zovik::testing {
namespace {

struct counted_job final : crew_job {
  void run(unsigned worker) noexcept override {
    ++runs;
    ran_on = worker;
  }
  std::atomic<int> runs{0};
  unsigned ran_on = 0;
};

TEST(WorkCrew, EveryJobRunsOnceOnAThreadOfTheCrew) {
  for (const unsigned threads : {1u, 2u, 4u, work_crew::most_threads + 3}) {
    work_crew crew(threads);
    EXPECT_EQ(crew.threads(), work_crew::threads_for(threads));
    std::vector<counted_job> jobs(300);
    // Posted in waves that outrun the helpers, and waited for oldest first,
    // as the pipelines do.
    for (std::size_t wave = 0; wave < jobs.size(); wave += 50) {
      for (std::size_t j = wave; j < wave + 50; ++j) crew.post(jobs[j]);
      for (std::size_t j = wave; j < wave + 50; ++j) crew.wait(jobs[j]);
    }
    for (const counted_job& job : jobs) {
      EXPECT_EQ(job.runs, 1) << threads << " threads";
      EXPECT_LT(job.ran_on, crew.threads()) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace zovik::testing
