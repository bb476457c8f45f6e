// The workers of a run over many files convert file after file with
// buffers of much the same sizes, and each must keep what one file freed
// for the next rather than hand it back to the system and map it again:
// calls that interrupt every other worker, and page faults to touch the
// memory afresh, for every file. With the C library's own settings a
// buffer of a few MiB is a mapping of its own, made and unmade each time.
#include "cmd/job_pool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "reliability/child_process.h"

namespace zovik::command {
namespace {

TEST(JobPool, EachWorkerKeepsTheBuffersOfOneFileForTheNext) {
#if defined(__GLIBC__)
  if (testing::sanitized_build) GTEST_SKIP() << "a sanitized build has an allocator of its own";
  constexpr std::size_t buffer_size = 4 << 20;
  constexpr std::size_t files = 6;
  // One worker first: the settings are the process's, and stay once made.
  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(workers);
    std::vector<std::size_t> mapped(files);
    std::vector<char> kept(files);
    run_tasks(files, workers, [&](std::size_t i) {
      const std::size_t mapped_before = mallinfo2().hblkhd;
      // Held where the compiler cannot see it unused, which would let it
      // leave out the allocation.
      unsigned char* volatile buffer = static_cast<unsigned char*>(std::malloc(buffer_size));
      ASSERT_NE(buffer, nullptr);
      std::memset(buffer, 1, buffer_size);  // touched, as a file's samples are
      mapped[i] = mallinfo2().hblkhd - mapped_before;
      std::free(buffer);
      // Freed, it stays with the worker's heap as free memory.
      kept[i] = mallinfo2().fordblks >= buffer_size;
    });
    EXPECT_EQ(mapped, std::vector<std::size_t>(files, 0));
    EXPECT_EQ(kept, std::vector<char>(files, 1));
  }
#else
  GTEST_SKIP() << "the allocator's settings are the GNU C library's";
#endif
}

}  // namespace
}  // namespace zovik::command
