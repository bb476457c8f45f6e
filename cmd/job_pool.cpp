#include "cmd/job_pool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace zovik::command {

namespace {

// Each worker allocates and frees the same buffers for every file it
// converts (the coder's batches, the read and sample buffers, the stream
// buffers). glibc gives each worker an arena of its own, but by default it
// hands a freed top of more than 128 KiB back to the system and maps larger
// buffers afresh for every file: madvise and munmap calls whose TLB
// shoot-downs interrupt every other worker, and page faults to touch the
// memory again, which together cost a third more processor time per short
// file on 15 workers than on one. Kept, each worker's arena holds about what
// one conversion needs and reuses it for the next file. A single worker
// keeps its memory as well: it would otherwise give back and take again the
// top of its heap several times per file. A worker's heap starts with room
// for what a file needs, instead of being widened a page or so at a time,
// each widening a call that changes the map of the memory all workers
// share (about 130 such calls on 15 workers, 47 with the room).
void keep_each_workers_memory() {
#if defined(__GLIBC__)
  constexpr int largest_reused_buffer = 16 << 20;
  constexpr int trim_above = 64 << 20;
  constexpr int room_to_start_with = 2 << 20;
  mallopt(M_MMAP_THRESHOLD, largest_reused_buffer);
  mallopt(M_TRIM_THRESHOLD, trim_above);
  mallopt(M_TOP_PAD, room_to_start_with);
#endif
}

}  // namespace

void run_tasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next++) < count;) task(i);
  };
  const std::size_t threads = std::min<std::size_t>(workers, count);
  keep_each_workers_memory();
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
