#include "cmd/job_pool.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace zovik::command {

void run_tasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next++) < count;) task(i);
  };
  const std::size_t threads = std::min<std::size_t>(workers, count);
  if (threads <= 1) {
    work();
    return;
  }
  std::vector<std::thread> pool;
  try {
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones running share the work.
  } catch (const std::bad_alloc&) {
    // Nor the memory to start one: the same.
  }
  work();
  for (auto& thread : pool) thread.join();
}

}  // namespace zovik::command
