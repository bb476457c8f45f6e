// Running a built program under conditions that the shared helpers do not
// set up: closed standard streams, a file size limit, another user.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zovik::testing {

struct child_conditions {
  // Descriptors among 0, 1 and 2 to close, as with `<&-` in the shell. A
  // closed standard output or error stream is not captured.
  std::vector<int> closed;
  // RLIMIT_FSIZE in bytes.
  rlim_t file_size_limit = RLIM_INFINITY;
  // Run as the user nobody (when the tests run as root).
  bool as_nobody = false;
  // Both streams into one file, as `>log 2>&1` does; the result's `out`
  // holds them together.
  bool merged = false;
  // Settings such as "NAME=value" added to the environment.
  std::vector<std::string> environment;
  // A file mode creation mask other than the caller's.
  int umask = -1;
};

// A program started in the background, with its three standard streams on
// the descriptors given (-1 for /dev/null).
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd, int in, int out, int err);
// Waits for a started program; the raw wait status.
int wait_for(pid_t pid);

// A file that program `pid` has open in `folder`, other than those named
// in `known`: the path of its entry in /proc, which stat follows to the
// file whether it has a name or not; empty when there is none.
std::string open_file_of(pid_t pid, const std::filesystem::path& folder, const std::set<std::string>& known);

// Writes all of `content` to a descriptor, such as a FIFO's writing end;
// false when a write fails.
bool write_all(int fd, const bytes& content);

// Runs `program` with `args` in `cwd` under `conditions`. Standard input is
// empty unless closed.
run_result run_under(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const child_conditions& conditions);

// A build under AddressSanitizer or ThreadSanitizer, whose programs hold
// the allocator themselves (none can be preloaded) and reserve more address
// space than any limit a test would set.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZOVIK_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ZOVIK_TEST_SANITIZED)
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif
inline constexpr bool allocator_can_be_preloaded = !sanitized_build;

#ifdef FAILING_MALLOC_PATH
// The allocations `program` makes from the start of main, counted by the
// failing allocator preloaded with no failure chosen; 0 when the run fails.
unsigned long allocations_of(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd);
#endif

// Why the tests cannot run a program as a user without privileges, or empty
// when they can: as root the program is started as nobody, which needs
// that user and a path to the program that nobody may follow.
std::string why_no_unprivileged_run(const std::string& program);

}  // namespace zovik::testing
