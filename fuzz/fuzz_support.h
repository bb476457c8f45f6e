// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zovik::fuzz {

// Where a fuzz target reports a broken expectation: the standard error
// stream as it was before quiet_standard_streams() ran.
inline std::FILE* report_stream = stderr;

// Sends everything the program prints to /dev/null, which keeps the runs
// fast. Standard output is reopened on /dev/null. Standard error cannot be
// closed in the same way: libFuzzer keeps printing its statistics through
// the FILE object it took at start-up, and the sanitizers write their
// reports straight to descriptor 2. So only the `stderr` variable that the
// program prints through is pointed at /dev/null (glibc lets it be assigned).
inline void quiet_standard_streams() {
  report_stream = stderr;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  std::FILE* null_stream = std::fopen("/dev/null", "w");
  if (null_stream == nullptr) std::abort();
  stderr = null_stream;
}

// Stops the run as a finding when `holds` is false.
inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(report_stream, "broken expectation: %s\n", what);
  std::fflush(report_stream);
  std::abort();
}

}  // namespace zovik::fuzz
